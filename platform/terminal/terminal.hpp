// The terminal presenter: shows video memory on the real terminal and turns
// its input into PC key codes and mouse events. The only code that touches
// the tty.
#pragma once
#include <memory>

#include "platform/pc/presenter.hpp"

namespace pc {

// Starts the terminal (alternate screen, raw keys, mouse reporting, signal
// handlers that restore it, stderr captured). Null when stdin/stdout is not
// a terminal.
std::unique_ptr<Presenter> open_terminal();

}  // namespace pc
