// Long steps: frames and the stop keys.
#include "reader/long_step.hpp"

#include <cstdint>
#include <vector>

#include "platform/pc/keyboard.hpp"
#include "platform/pc/presenter.hpp"
#include "platform/pc/wait.hpp"

namespace kb = pc::keyboard;

bool long_step_stopped() {
  pc::wait::progress();
  pc::presenter().pump(0);
  std::vector<std::uint16_t> typed;
  bool stop = false;
  while (kb::has_key()) {
    const std::uint16_t key = kb::read();
    if (key == kb::kEsc || key == kb::kCtrlC) {
      stop = true;
    } else {
      typed.push_back(key);
    }
  }
  if (!stop) {
    for (const std::uint16_t key : typed) kb::push(key);
  }
  return stop;
}
