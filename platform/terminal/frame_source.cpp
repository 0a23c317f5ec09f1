#include "platform/terminal/frame_source.hpp"

#include <algorithm>
#include <bit>
#include <cstdint>
#include <cstring>
#include <span>
#include <utility>

#include "platform/pc/mouse.hpp"
#include "platform/pc/video.hpp"
#include "platform/terminal/row_fit.hpp"

namespace pc {
namespace {

Frame screen_from_video() {
  Frame f;
  f.rows = video::rows();
  f.cols = video::cols();
  const std::span<const std::uint8_t> cells = video::displayed();
  f.cells.resize(static_cast<std::size_t>(f.rows) * static_cast<std::size_t>(f.cols));
  // Video memory holds each cell as its character, then its attribute.
  const std::size_t n = std::min(f.cells.size(), cells.size() / 2);
  if constexpr (std::endian::native == std::endian::little) {
    std::memcpy(f.cells.data(), cells.data(), n * sizeof(std::uint16_t));
  } else {
    for (std::size_t i = 0; i < n; ++i) {
      f.cells[i] = static_cast<std::uint16_t>(cells[2 * i + 1] << 8 | cells[2 * i]);
    }
  }
  const video::HardwareCursor c = video::hardware_cursor();
  f.cursor_col = c.col;
  f.cursor_row = c.row;
  f.cursor_visible = c.visible;
  return f;
}

// Rows first .. first + count - 1 of the screen; the cursor goes with them.
Frame rows_of(Frame screen, int first, int count) {
  if (first == 0 && count == screen.rows) return screen;
  Frame f = screen;
  f.rows = count;
  const auto begin = screen.cells.begin() + static_cast<std::ptrdiff_t>(screen.index(first, 0));
  f.cells.assign(begin, begin + static_cast<std::ptrdiff_t>(count) * screen.cols);
  f.cursor_row = screen.cursor_row - first;
  f.cursor_visible = screen.cursor_visible && f.cursor_row >= 0 && f.cursor_row < count;
  return f;
}

void draw_pointer(View& v) {
  if (!mouse::pointer_shown()) return;
  Frame& f = v.frame;
  const int col = mouse::state().x / 8, row = mouse::state().y / 8 - v.first_row;
  if (col < 0 || col >= f.cols || row < 0 || row >= f.rows) return;
  std::uint16_t& cell = f.cells[f.index(row, col)];
  cell = mouse::pointer_cell(cell);
}

}  // namespace

View view_from_video(int terminal_rows) {
  Frame screen = screen_from_video();
  View v;
  const int rows = std::clamp(terminal_rows, 1, screen.rows);
  // The rule reads the screen as the program drew it, without the pointer.
  if (rows == screen.rows - 1) v.first_row = first_row_shown(screen);
  v.frame = rows_of(std::move(screen), v.first_row, rows);
  draw_pointer(v);
  return v;
}

Frame frame_from_video() { return view_from_video(video::rows()).frame; }

}  // namespace pc
