// Ending the program: the terminal is restored on every way out.
#pragma once
#include <string>
#include <string_view>

namespace pc {

// Runs the exit clean-up (run_exit_cleanup: what a step under way would
// have removed), restores the terminal (printing the console's last text
// when asked) and ends the process with status. Tests may catch it: see
// ProgramExit.
[[noreturn]] void exit_program(int status, bool show_console = false);

// Restores the terminal, then writes text to standard output, on the
// normal screen as the last thing shown, and ends the process with status.
[[noreturn]] void exit_with_message(int status, std::string_view text);

struct ProgramExit {
  int status;
  std::string message;  // what exit_with_message would have written
};

// Tests: exit_program throws ProgramExit instead of ending the process.
void set_exit_throws(bool on);

}  // namespace pc
