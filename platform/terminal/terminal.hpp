// The terminal presenter: shows video memory on the real terminal and turns
// its input into PC key codes and mouse events. The only code that touches
// the tty.
#pragma once
#include <memory>
#include <string>

#include "platform/pc/presenter.hpp"

namespace pc {

// Starts the terminal (alternate screen, raw keys, mouse reporting, signal
// handlers that restore it, stderr captured). Null, with nothing sent to the
// terminal, when stdin/stdout is not a terminal or the terminal cannot show
// the screen (TERM unset, or a type that cannot move the cursor).
std::unique_ptr<Presenter> open_terminal();

// Why open_terminal gave null, as one line.
const std::string& open_terminal_error();

}  // namespace pc
