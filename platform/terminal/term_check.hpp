// Whether the terminal can show the screen at all: it must have a type
// (TERM) whose terminfo entry can place the cursor. A type that terminfo
// does not know is taken for xterm and goes on.
#pragma once
#include <optional>
#include <string>

namespace pc {

// Why the terminal of type `term` (TERM; null when unset) on fd cannot
// show the screen, as one line; nullopt when it can.
std::optional<std::string> why_terminal_unusable(const char* term, int fd);

}  // namespace pc
