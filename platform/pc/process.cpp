// Ending the program with the terminal restored.
#include "platform/pc/process.hpp"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "platform/pc/exit_cleanup.hpp"
#include "platform/pc/presenter.hpp"

namespace pc {
namespace {

bool exit_throws = false;

}  // namespace

void set_exit_throws(bool on) { exit_throws = on; }

void exit_program(int status, bool show_console) {
  if (exit_throws) throw ProgramExit{status, {}};
  run_exit_cleanup();  // std::exit unwinds no step that holds temporaries
  presenter().shutdown(show_console);
  std::exit(status);
}

void exit_with_message(int status, std::string_view text) {
  if (exit_throws) throw ProgramExit{status, std::string(text)};
  run_exit_cleanup();
  presenter().shutdown(false);
  std::fflush(stdout);
  while (!text.empty()) {
    const ssize_t n = ::write(STDOUT_FILENO, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    text.remove_prefix(static_cast<std::size_t>(n));
  }
  std::exit(status);
}

}  // namespace pc
