// Child programs that the reader waits for, with the terminal handed over.
#pragma once
#include <string>
#include <vector>

namespace pc::spawn {

struct Result {
  bool started = false;  // the child could be run
  int status = -1;       // exit status, or 128 + signal
  int exec_error = 0;    // errno of an exec that failed, 0 when the program ran
  int signal = 0;        // the signal that ended the child; 0 when it exited
};

// A command line through /bin/sh -c.
Result shell_command(const std::string& command);

// The command as the editor is run: "exec " in front when it is one simple
// command (no list, pipe, redirection, substitution, keyword or leading
// assignment), so that the shell becomes the editor and a signal that ends
// the editor ends the child waited for; else the command as it is, which
// the shell runs as its own child and reports as 128 + n when killed.
std::string editor_form(const std::string& command);
bool is_exec_form(const std::string& command);

// The user's editor command through /bin/sh -c, in editor_form.
Result editor(const std::string& command);

// A program with an argument list, never through a shell string.
// argv[0] is passed as given; path is searched on PATH when it has no '/'.
Result program(const std::string& path, const std::vector<std::string>& argv);

// Fuzzing only: a runner called in place of fork, exec and wait, with the
// file and argument list the child would get (the terminal is still handed
// over and taken back around it); nullptr puts the real one back.
using Runner = Result (*)(const std::string& file, const std::vector<std::string>& argv);
void set_runner(Runner runner);

}  // namespace pc::spawn
