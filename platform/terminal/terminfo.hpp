// What terminfo says about the terminal: how many colours it shows, which
// sequences the frame writer may use, and the strings that switch its
// alternate screen, keypad mode and cursor, with the xterm strings where
// the entry has none.
#pragma once
#include <functional>
#include <string>
#include <string_view>

#include "platform/terminal/looks.hpp"
#include "platform/terminal/sequences.hpp"

namespace pc {

struct Capabilities {
  bool found = false;  // the terminal has an entry
  ColourMode colours = ColourMode::Colours16;
  Sequences sequences{};
  std::string smcup, rmcup, smkx, rmkx, civis, cnorm;  // rmcup "" when there is no alternate screen
  bool linux_keypad = false;                           // the Linux console, whose keypad has keys of its own
};

// Sets terminfo up for the terminal on fd ($TERM) and reads it.
Capabilities read_capabilities(int fd);

// The same for a terminal named `term` (null: $TERM).
Capabilities capabilities_for(const char* term, int fd);

// The colour mode for a terminal of `colours` colours (terminfo's number,
// negative when it has none); a non-empty NO_COLOR (null when unset) asks
// for none.
ColourMode colour_mode(int colours, const char* no_colour);

// The sequences of an entry, from its string capabilities (without padding,
// "" when absent) and its boolean ones, by their terminfo names: each only
// when the entry has it in the form the writer sends.
Sequences sequences_of(const std::function<std::string(const char*)>& string_cap,
                       const std::function<bool(const char*)>& flag);

// A terminfo string without its padding ($<5>, $<2*/> and the like).
std::string without_padding(std::string_view s);

}  // namespace pc
