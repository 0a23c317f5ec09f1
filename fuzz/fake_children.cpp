#include "fuzz/fake_children.hpp"

#include <signal.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/pc/spawn.hpp"
#include "reader/reply.hpp"

namespace fuzz {
namespace {

Children children = Children::kAsTrue;

// A fake child given a command it was not made for means the program built
// the command wrongly: stop, so that the fuzzer keeps the input.
[[noreturn]] void unexpected(const std::string& file, const std::vector<std::string>& argv) {
  std::fprintf(stderr, "fake children: unexpected child %s", file.c_str());
  for (const std::string& a : argv) std::fprintf(stderr, " [%s]", a.c_str());
  std::fprintf(stderr, "\n");
  std::abort();
}

// As run() reports a child: exited with status, or killed by sig.
pc::spawn::Result exited(int status) { return {status != 127, status, 0, 0}; }
pc::spawn::Result killed(int sig) { return {true, 128 + sig, 0, sig}; }

// The end common to both children; the editor's work on the file first.
pc::spawn::Result end(bool editor) {
  switch (children) {
    case Children::kEditorWrites:
      if (editor) {
        if (std::FILE* f = std::fopen(kWorkFile, "ab")) {
          std::fputs("A line the editor added.\n", f);
          std::fclose(f);
        }
      }
      return exited(0);
    case Children::kKilled: return killed(SIGKILL);
    case Children::kNotFound: {
      // The shell's own exec fails; the editor's shell runs and finds no
      // program.
      pc::spawn::Result r = exited(127);
      if (!editor) r.exec_error = ENOENT;
      return r;
    }
    case Children::kAsTrue: break;
  }
  return exited(0);
}

pc::spawn::Result run(const std::string& file, const std::vector<std::string>& argv) {
  // The editor: sh -c with the command, %1 replaced by the work file, in
  // the form the editor is run in.
  const std::string command =
      std::string(kEditorCommand, sizeof kEditorCommand - 3) + kWorkFile;
  if (file == "/bin/sh" && argv.size() == 3 && argv[0] == "sh" && argv[1] == "-c" &&
      argv[2] == pc::spawn::editor_form(command)) {
    return end(true);
  }
  if (file == kShell && argv.size() == 1 && argv[0] == kShell) return end(false);
  unexpected(file, argv);
}

}  // namespace

void use_fake_children(Children how) {
  setenv("COMSPEC", kShell, 1);
  children = how;
  pc::spawn::set_runner(run);
}

}  // namespace fuzz
