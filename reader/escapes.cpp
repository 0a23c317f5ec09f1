// Escape sequences and the colour-code table.
#include "reader/escapes.hpp"

#include "platform/pc/console.hpp"
#include "reader/reader_state.hpp"

namespace {

constexpr const char* kReset = "\x1b[0m";

// The sequences that follow the reset for each colour digit; a digit
// without an entry gives one more reset.
struct ColourCode {
  char digit;
  const char* first;
  const char* second;
};

constexpr ColourCode kColours[] = {
    {'1', "\x1b[36m", nullptr},       // cyan
    {'2', "\x1b[23m", nullptr},       // rendition 23, as the boards send it
    {'3', "\x1b[35m", nullptr},       // magenta
    {'4', "\x1b[37m", "\x1b[44m"},    // white on blue
    {'5', "\x1b[32m", nullptr},       // green
    {'6', "\x1b[31m", "\x1b[5m"},     // red, blinking
    {'7', "\x1b[34m", nullptr},       // blue
};

}  // namespace

void print_escape(const char* text) {
  if (reader_state.plain_mode) return;
  pc::console::write(text);
}

int print_colour_code(const char* text, int index) {
  if (reader_state.plain_mode) return index + 1;
  print_escape(kReset);
  const char digit = text[index + 1];
  for (const ColourCode& c : kColours) {
    if (c.digit != digit) continue;
    print_escape(c.first);
    if (c.second) print_escape(c.second);
    return index + 1;
  }
  print_escape(kReset);
  return index + 1;
}
