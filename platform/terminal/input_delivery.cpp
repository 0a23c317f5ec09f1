#include "platform/terminal/input_delivery.hpp"

#include <algorithm>
#include <cstddef>

namespace pc {

std::vector<InputEvent> InputDelivery::take(std::uint16_t buttons_held) {
  std::size_t taken = 0;
  while (taken < queue_.size()) {
    const InputEvent& e = queue_[taken];
    if (e.kind == InputEvent::Mouse) {
      const bool change = e.buttons != buttons_held;
      if (change && changed_) break;
      buttons_held = e.buttons;
      if (change) changed_ = true;
    }
    ++taken;
  }
  const auto end = queue_.begin() + static_cast<std::ptrdiff_t>(taken);
  std::vector<InputEvent> out(queue_.begin(), end);
  queue_.erase(queue_.begin(), end);
  return out;
}

void InputDelivery::drop_mouse() {
  std::erase_if(queue_, [](const InputEvent& e) { return e.kind == InputEvent::Mouse; });
}

}  // namespace pc
