// When decoded input goes to the PC. Keys queue up in the keyboard buffer,
// so every key goes in at once, however many came. The mouse is a state: a
// press and its release that come close together would cancel out before
// the program looks. So one button change goes in per block; the next waits
// until the program has waited for input again.
#pragma once
#include <cstdint>
#include <vector>

#include "platform/terminal/input_decoder.hpp"

namespace pc {

class InputDelivery {
 public:
  // Where the decoder appends its events.
  std::vector<InputEvent>& queue() { return queue_; }

  // The program waits for input: it has looked at what it was given.
  void program_waits() { changed_ = false; }

  // Events wait and no button change went in since the program last
  // waited: the presenter hands them over without waiting for more input.
  bool can_deliver() const { return !queue_.empty() && !changed_; }

  // Takes from the front of the queue what may go in now, in order, given
  // the buttons the mouse driver holds; each mouse event taken sets them.
  std::vector<InputEvent> take(std::uint16_t buttons_held);

  // Drops what waits (held-back events included).
  void clear() { queue_.clear(); }

  // Drops the mouse events that wait; the keys stay in order.
  void drop_mouse();

 private:
  std::vector<InputEvent> queue_;
  bool changed_ = false;  // a button change went in since the program last waited
};

}  // namespace pc
