// Child programs that the reader waits for, with the terminal handed over.
#pragma once
#include <string>
#include <vector>

namespace pc::spawn {

struct Result {
  bool started = false;  // the child could be run
  int status = -1;       // exit status, or 128 + signal
  int exec_error = 0;    // errno of an exec that failed, 0 when the program ran
};

// A command line through /bin/sh -c (the user's editor command).
Result shell_command(const std::string& command);

// A program with an argument list, never through a shell string.
// argv[0] is passed as given; path is searched on PATH when it has no '/'.
Result program(const std::string& path, const std::vector<std::string>& argv);

}  // namespace pc::spawn
