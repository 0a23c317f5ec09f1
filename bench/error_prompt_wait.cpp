// The library's error prompt on the real terminal, for the idle benchmark:
// the reader itself only reaches it through a failed library call, so this
// program starts the terminal as the reader does and makes one such call (a
// window handle that was never created). It then waits at the prompt
// ("Press Ctrl-C to exit, Enter to continue?") and ends after Enter.
#include <cstdio>

#include "platform/pc/machine.hpp"
#include "platform/pc/presenter.hpp"
#include "platform/pc/process.hpp"
#include "platform/terminal/terminal.hpp"
#include "wnlib/wnlib.hpp"

int main() {
  pc::power_on();
  auto term = pc::open_terminal();
  if (!term) {
    std::fputs("error_prompt_wait: needs a terminal\n", stderr);
    return 2;
  }
  pc::set_presenter(term.get());
  wn_init();
  constexpr int kNeverCreated = 200;
  wn_delw(kNeverCreated);  // reports the bad handle and waits at the prompt
  pc::exit_program(0);
}
