// Cell transfer: every character reaches the screen, or is read back, here,
// by the update method in force (video memory, BIOS or ANSI sequences).
#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>
#include <vector>

#include "platform/pc/console.hpp"
#include "platform/pc/video.hpp"
#include "wnlib/device/v_services.hpp"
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
      wn_movecells(to, from, count);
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

// The colour sequence of each attribute: ESC [ foreground ; background m.
struct ColourCode {
  char bytes[16];
  std::size_t size;
};

constexpr ColourCode colour_code(int attr) {
  ColourCode code{};
  const auto put = [&code](const char* s) {
    while (*s) code.bytes[code.size++] = *s++;
  };
  put("\x1b[");
  put(kAnsiFg[attr & 0x0F]);
  put(";");
  put(kAnsiBg[attr >> 4]);
  put("m");
  return code;
}

constexpr std::array<ColourCode, 256> colour_codes() {
  std::array<ColourCode, 256> codes{};
  for (int a = 0; a < 256; ++a) codes[static_cast<std::size_t>(a)] = colour_code(a);
  return codes;
}

constexpr std::array<ColourCode, 256> kColourCodes = colour_codes();

// Bytes of a run at most: the position sequence, and per cell a colour
// sequence and the character.
constexpr std::size_t kCellBytes = sizeof(ColourCode::bytes) + 1;

// The bytes of a run, reused from run to run.
std::vector<char> ansi_bytes;

// The sequences and characters of a run, for one console write (the same
// bytes in the same order as one write per cell).
std::string_view ansi_run(const vs_cell* src, int col, int row, int count) {
  const std::size_t need = kCursorSequenceBytes + kCellBytes * static_cast<std::size_t>(count);
  if (ansi_bytes.size() < need) ansi_bytes.resize(need);
  char* const start = ansi_bytes.data();
  char* out = start;
  out = v_cursor_sequence(out, row, col);
  const int cols = v_cols, rows = v_rows;
  int last_attr = -1;
  for (int i = 0; i < count; ++i) {
    // The bottom-right cell would scroll the terminal: it is left out.
    if (col != cols || row != rows) {
      const int attr = src[i].attr;
      if (attr != last_attr) {
        const ColourCode& code = kColourCodes[static_cast<std::size_t>(attr)];
        std::memcpy(out, code.bytes, code.size);
        out += code.size;
        last_attr = attr;
      }
      *out++ = src[i].ch == 0 ? ' ' : static_cast<char>(src[i].ch);
    }
    if (++col > cols) {  // on into the next row
      col = 1;
      ++row;
    }
  }
  return {start, static_cast<std::size_t>(out - start)};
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
    pc::console::write(ansi_run(src, col, row, count));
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

bool wn_rowsrun(int col, int row, int cols) {
  return memory_path() && (wn_frozen > 0 || v_snow == 0 || v_snowchunk <= 0) && col == 1 &&
         cols == v_cols && row >= 1;
}

std::size_t wn_cellsread(const vs_cell* src, int col, int row, int count) {
  if (count <= 0 || !memory_path() || !src) return 0;
  return std::min<std::size_t>(static_cast<std::size_t>(count), room(col, row));
}

int wn_getcells(const vs_cell* src, int col, int row, vs_cell* dst, int count) {
  if (count <= 0) return 0;
  if (memory_path()) {
    const std::size_t n = wn_cellsread(src, col, row, count);
    if (n) copy_run(src + index_of(col, row), dst, n);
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
