// What terminfo says about the terminal: how many colours it shows and the
// strings that switch its alternate screen, keypad mode and cursor, with
// the xterm strings where the entry has none.
#pragma once
#include <string>
#include <string_view>

#include "platform/terminal/frame_writer.hpp"

namespace pc {

struct Capabilities {
  ColourMode colours = ColourMode::Colours16;
  std::string smcup, rmcup, smkx, rmkx, civis, cnorm;  // rmcup "" when there is no alternate screen
  bool linux_keypad = false;  // the Linux console, whose keypad has keys of its own
};

// Sets terminfo up for the terminal on fd ($TERM) and reads it.
Capabilities read_capabilities(int fd);

// The colour mode for a terminal of `colours` colours (terminfo's number,
// negative when it has none); a non-empty NO_COLOR (null when unset) asks
// for none.
ColourMode colour_mode(int colours, const char* no_colour);

// A terminfo string without its padding ($<5>, $<2*/> and the like).
std::string without_padding(std::string_view s);

}  // namespace pc
