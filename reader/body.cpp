// Body rendering: into the message window or to the console.
#include "reader/body.hpp"

#include "platform/pc/console.hpp"
#include "reader/escapes.hpp"
#include "reader/format/body_markup.hpp"
#include "reader/long_step.hpp"
#include "reader/reader_state.hpp"
#include "wnlib/wnlib.hpp"

using namespace markup;

namespace {

void write_byte(int window, int mode, std::uint8_t c) {
  if (mode == RENDER_WINDOW) {
    if (c != kBackspace && c != 0) vs_printf(window, 0, 15, 0, "%c", c);
  } else {
    pc::console::put(static_cast<char>(c));
  }
}

void write_space(int window, int mode) {
  if (mode == RENDER_WINDOW) {
    vs_printf(window, 0, 15, 0, " ");
  } else {
    pc::console::put(' ');
  }
}

void colour_code(const BodyBytes& b, std::int64_t i) {
  // The digit may lie past the end of the body: it then counts as none.
  const char code[3] = {static_cast<char>(kColour), b.colour_digit(i), '\0'};
  print_colour_code(code, 0);
}

}  // namespace

bool render_body(int window, const msg_header&, int mode, std::span<const std::uint8_t> bytes,
                 int& line_count) {
  const BodyBytes b{bytes};
  std::int64_t& pos = reader_state.body_pos;
  std::int64_t since_check = 0;
  while (pos >= 0 && pos < b.size()) {
    if (++since_check > kStopCheckBytes) {
      since_check = 1;
      if (long_step_stopped()) return false;
    }
    const std::uint8_t c = b.at(pos);
    if (b.line_end(pos)) {
      if (mode == RENDER_CONSOLE) print_escape("\x1b[0m");
    } else {
      if (c != kHidden && c != kCentre && c != kColour) write_byte(window, mode, c);
      if (c == kLF) ++line_count;
      if (c == kColour) {
        if (mode == RENDER_CONSOLE) colour_code(b, pos);
        ++pos;
      } else if (c == kCentre) {
        for (int n = centring_spaces(b, pos); n > 0; --n) write_space(window, mode);
      }
    }
    ++pos;
  }
  return true;
}
