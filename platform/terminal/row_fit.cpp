#include "platform/terminal/row_fit.hpp"

#include <cstdint>

namespace pc {
namespace {

std::uint8_t glyph(std::uint16_t cell) { return static_cast<std::uint8_t>(cell & 0xFF); }

// Nothing shows: a blank glyph, or a glyph in its own background colour.
bool blank(std::uint16_t cell) {
  const std::uint8_t ch = glyph(cell);
  const int fg = (cell >> 8) & 0x0F, bg = (cell >> 12) & 0x07;
  return ch == 0x00 || ch == 0x20 || ch == 0xFF || fg == bg;
}

// The single and double box-drawing glyphs of code page 437.
bool line_drawing(std::uint16_t cell) { return glyph(cell) >= 0xB3 && glyph(cell) <= 0xDA; }

}  // namespace

RowWeight row_weight(const Frame& screen, int row) {
  if (screen.cursor_visible && screen.cursor_row == row && screen.cursor_col >= 0 &&
      screen.cursor_col < screen.cols) {
    return RowWeight::Cursor;
  }
  int first = -1, last = -1;
  for (int c = 0; c < screen.cols; ++c) {
    if (blank(screen.cells[screen.index(row, c)])) continue;
    if (first < 0) first = c;
    last = c;
  }
  if (first < 0) return RowWeight::Blank;
  if (line_drawing(screen.cells[screen.index(row, first)]) && line_drawing(screen.cells[screen.index(row, last)])) {
    return RowWeight::Border;
  }
  return RowWeight::Text;
}

int first_row_shown(const Frame& screen) {
  if (screen.rows < 2) return 0;
  return row_weight(screen, 0) < row_weight(screen, screen.rows - 1) ? 1 : 0;
}

}  // namespace pc
