// Body rendering and the message window's size.
#include "reader/body.hpp"

#include <algorithm>

#include "platform/pc/console.hpp"
#include "reader/escapes.hpp"
#include "reader/reader_state.hpp"
#include "wnlib/wnlib.hpp"


namespace {

constexpr std::uint8_t kCR = 13, kLF = 10, kColour = 3, kCentre = 2, kHidden = 1, kBackspace = 8;
constexpr int kWidth = 80;

struct Body {
  std::span<const std::uint8_t> bytes;
  std::int64_t size() const { return static_cast<std::int64_t>(bytes.size()); }
  std::uint8_t at(std::int64_t i) const { return bytes[static_cast<std::size_t>(i)]; }
  // The byte after i, or -1 past the end (it is then no line feed).
  int after(std::int64_t i) const { return i + 1 < size() ? at(i + 1) : -1; }
  bool line_end(std::int64_t i) const { return at(i) == kCR || after(i) == kLF; }
};

// Spaces before a centred line: the rest of the line from the mark, a colour
// code and its digit counting nothing.
int centring_spaces(const Body& b, std::int64_t mark) {
  int count = 0;
  for (std::int64_t i = mark; i < b.size() && !b.line_end(i); ++i) {
    count += b.at(i) == kColour ? -1 : 1;
  }
  return count >= kWidth ? 0 : (kWidth - count) / 2;
}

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

void colour_code(const Body& b, std::int64_t i) {
  // The digit may lie past the end of the body: it then counts as none.
  const char code[3] = {static_cast<char>(kColour),
                        static_cast<char>(b.after(i) < 0 ? 0 : b.after(i)), '\0'};
  print_colour_code(code, 0);
}

}  // namespace

void render_body(int window, const msg_header&, int mode, std::span<const std::uint8_t> bytes,
                 int& line_count) {
  const Body b{bytes};
  std::int64_t& pos = reader_state.body_pos;
  while (pos >= 0 && pos < b.size()) {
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
}

int count_body_lines(std::uint32_t length, std::span<const std::uint8_t> bytes) {
  const Body b{bytes.first(std::min<std::size_t>(length, bytes.size()))};
  // Follow the window's cursor as rendering moves it: line feeds, eager wrap
  // at the last column, tabs to the next multiple of ten, centring spaces.
  long row = 1;
  int col = 1;
  bool escape = false;
  auto advance = [&](int n) {
    for (; n > 0; --n) {
      if (++col > kWidth) {
        col = 1;
        ++row;
      }
    }
  };
  for (std::int64_t i = 0; i < b.size(); ++i) {
    const std::uint8_t c = b.at(i);
    if (c == 27) escape = true;
    if (b.line_end(i)) continue;
    if (c == kColour) {
      ++i;
    } else if (c == kCentre) {
      advance(centring_spaces(b, i));
    } else if (c == kLF) {
      ++row;
      col = 1;
    } else if (c == '\t') {
      do advance(1);
      while (col % 10 != 0 && col != 1);
    } else if (c != kHidden && c != kBackspace && c != 0 && c != kCR) {
      advance(1);
    }
  }
  long rows = std::max(row, 16L);
  if (escape) rows = std::max(rows, 400L);
  return static_cast<int>(std::min<long>(rows, kMaxBodyRows));
}
