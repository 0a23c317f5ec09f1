#include "platform/terminal/frame_source.hpp"

#include <cstdint>
#include <span>

#include "platform/pc/mouse.hpp"
#include "platform/pc/video.hpp"

namespace pc {

Frame frame_from_video() {
  Frame f;
  f.rows = video::rows();
  f.cols = video::cols();
  const std::span<const std::uint8_t> cells = video::displayed();
  f.cells.resize(static_cast<std::size_t>(f.rows) * static_cast<std::size_t>(f.cols));
  for (std::size_t i = 0; i < f.cells.size() && 2 * i + 1 < cells.size(); ++i) {
    f.cells[i] = static_cast<std::uint16_t>(cells[2 * i + 1] << 8 | cells[2 * i]);
  }
  if (mouse::pointer_visible()) {
    const int col = mouse::state().x / 8, row = mouse::state().y / 8;
    if (col >= 0 && col < f.cols && row >= 0 && row < f.rows) {
      std::uint16_t& cell = f.cells[f.index(row, col)];
      cell = mouse::pointer_cell(cell);
    }
  }
  const video::HardwareCursor c = video::hardware_cursor();
  f.cursor_col = c.col;
  f.cursor_row = c.row;
  f.cursor_visible = c.visible;
  return f;
}

}  // namespace pc
