// Ending the program with the terminal restored.
#include "platform/pc/process.hpp"

#include <cstdlib>

#include "platform/pc/exit_cleanup.hpp"
#include "platform/pc/presenter.hpp"

namespace pc {
namespace {

bool exit_throws = false;

}  // namespace

void set_exit_throws(bool on) { exit_throws = on; }

void exit_program(int status, bool show_console) {
  if (exit_throws) throw ProgramExit{status};
  run_exit_cleanup();  // std::exit unwinds no step that holds temporaries
  presenter().shutdown(show_console);
  std::exit(status);
}

}  // namespace pc
