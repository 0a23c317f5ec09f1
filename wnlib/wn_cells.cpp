// Cell transfer: every character reaches the screen, or is read back, here,
// by the update method in force (video memory, BIOS or ANSI sequences).
#include <algorithm>
#include <cstring>
#include <string>

#include "platform/pc/console.hpp"
#include "platform/pc/video.hpp"
#include "wnlib/wnlib.hpp"

namespace {

constexpr const char* kAnsiFg[16] = {
    "0;1;30", "0;1;34", "0;1;32", "0;1;36", "0;1;31", "0;1;35", "0;1;36", "0;37",
    "0;4;30", "0;34",   "0;32",   "0;36",   "0;31",   "0;35",   "0;1;33", "0;1;37",
};
constexpr const char* kAnsiBg[16] = {
    "40", "44", "42", "46", "41", "45", "46", "47",
    "47", "5;44", "5;42", "5;46", "5;41", "5;45", "5;43", "5;47",
};

bool memory_path() { return v_method == V_MEMORY || wn_frozen > 0; }

// Cells from (col, row) to the end of a screen-shaped buffer.
std::size_t room(int col, int row) {
  const long at = static_cast<long>(row - 1) * v_cols + (col - 1);
  const long total = static_cast<long>(v_rows) * v_cols;
  return (at < 0 || at >= total) ? 0 : static_cast<std::size_t>(total - at);
}

std::size_t index_of(int col, int row) { return wn_cellindex(col, row, v_cols); }

void wait_retrace() {
  while ((pc::video::port_in(0x3DA) & 0x08) == 0) {
  }
}

// One run between buffers; with snow avoidance in retrace-sized blocks.
void copy_run(const vs_cell* from, vs_cell* to, std::size_t count) {
  std::size_t bytes = count * sizeof(vs_cell);
  if (wn_frozen > 0 || v_snow == 0 || v_snowchunk <= 0) {
    if (count == 1) {
      *to = *from;  // a frame's cells go one at a time
    } else {
      std::memmove(to, from, bytes);
    }
    return;
  }
  const auto chunk = static_cast<std::size_t>(v_snowchunk);
  auto* dst = reinterpret_cast<std::uint8_t*>(to);
  const auto* src = reinterpret_cast<const std::uint8_t*>(from);
  while (bytes > chunk) {
    wait_retrace();
    std::memmove(dst, src, chunk);
    dst += chunk;
    src += chunk;
    bytes -= chunk;
  }
  wait_retrace();
  std::memmove(dst, src, bytes);
}

void advance(int& col, int& row) {
  if (++col > v_cols) {
    col = 1;
    ++row;
  }
}

}  // namespace

int wn_putcells(const vs_cell* src, vs_cell* target, int col, int row, int count) {
  if (count <= 0) return 0;
  if (memory_path()) {
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), room(col, row));
    if (target && n) copy_run(src, target + index_of(col, row), n);
    return 0;
  }
  if (v_method == V_BIOS) {
    v_hideshape();
    v_writecells(col, row, src, count);
    v_restoreshape();
    wn_placecursor();
    return 0;
  }
  if (v_method == V_ANSI) {
    // The sequences and characters of the run, handed to the console in
    // one write (the same bytes in the same order as one call each).
    std::string out = "\x1b[" + std::to_string(row) + ';' + std::to_string(col) + 'H';
    int last_fg = -1, last_bg = -1;
    for (int i = 0; i < count; ++i) {
      if (col == v_cols && row == v_rows) {
        advance(col, row);
        continue;  // the bottom-right cell would scroll the terminal
      }
      const int fg = src[i].attr & 0x0F;
      const int bg = src[i].attr >> 4;
      if (i == 0 || fg != last_fg || bg != last_bg) {
        out += "\x1b[";
        out += kAnsiFg[fg];
        out += ';';
        out += kAnsiBg[bg];
        out += 'm';
        last_fg = fg;
        last_bg = bg;
      }
      out += src[i].ch == 0 ? ' ' : static_cast<char>(src[i].ch);
      advance(col, row);
    }
    pc::console::write(out);
    wn_placecursor();
  }
  return 0;
}

// Into memory without snow avoidance, cells one by one land where one run
// of them does (a screen position past a row's end is the next row's
// start); from a position before the screen's start they would not.
void wn_putrun(const vs_cell* src, vs_cell* target, int col, int row, int count) {
  if (memory_path() && (wn_frozen > 0 || v_snow == 0 || v_snowchunk <= 0) && col >= 1 && row >= 1) {
    wn_putcells(src, target, col, row, count);
    return;
  }
  for (int i = 0; i < count; ++i) wn_putcells(src + i, target, col + i, row, 1);
}

int wn_getcells(const vs_cell* src, int col, int row, vs_cell* dst, int count) {
  if (count <= 0) return 0;
  if (memory_path()) {
    const std::size_t n = std::min<std::size_t>(static_cast<std::size_t>(count), room(col, row));
    if (src && n) copy_run(src + index_of(col, row), dst, n);
    return 0;
  }
  if (v_method == V_BIOS) {
    v_hideshape();
    v_readcells(col, row, dst, count);
    v_restoreshape();
  }
  // ANSI: the screen cannot be read back; the destination keeps its content.
  return 0;
}
