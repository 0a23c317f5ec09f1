// Waiting: idle polls are counted, and the process blocks in the presenter
// once a loop has asked often enough without anything arriving.
#include "platform/pc/wait.hpp"

#include "platform/pc/presenter.hpp"

namespace pc::wait {
namespace {

int idle_polls = 0;

}  // namespace

void poll() {
  Presenter& p = presenter();
  if (p.pump(0)) {
    idle_polls = 0;
    return;
  }
  if (++idle_polls < kIdlePolls) return;
  block();
}

void busy() { idle_polls = 0; }

void block() {
  Presenter& p = presenter();
  p.present();
  p.pump(-1);
  idle_polls = 0;
}

void sleep_ms(int ms) { presenter().sleep_ms(ms); }

void reset() { idle_polls = 0; }

}  // namespace pc::wait
