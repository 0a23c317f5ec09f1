// Ending the program: the terminal is restored on every way out.
#pragma once

namespace pc {

// Runs the exit clean-up (run_exit_cleanup: what a step under way would
// have removed), restores the terminal (printing the console's last text
// when asked) and ends the process with status. Tests may catch it: see
// ProgramExit.
[[noreturn]] void exit_program(int status, bool show_console = false);

struct ProgramExit {
  int status;
};

// Tests: exit_program throws ProgramExit instead of ending the process.
void set_exit_throws(bool on);

}  // namespace pc
