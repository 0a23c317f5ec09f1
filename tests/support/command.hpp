// Runs a program to its end: its exit status, standard output and standard
// error. Its standard input is /dev/null.
#pragma once
#include <filesystem>
#include <string>
#include <vector>

namespace testing_pc {

struct CommandResult {
  int status = -1;  // the exit status (127: it could not run); -1 when a signal ended it
  std::string out;
  std::string err;
};

// argv[0] is looked up in PATH; the program runs in dir (ours when empty).
CommandResult run_command(const std::vector<std::string>& argv,
                          const std::filesystem::path& dir = {});

}  // namespace testing_pc
