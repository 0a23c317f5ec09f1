// The video adapter stand-in: two memory windows (colour at B800h, mono at
// B000h), the BIOS data bytes, the ports and the interrupt 10h services.
#include "platform/pc/video.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/pc/wait.hpp"

namespace pc::video {
namespace {

// Everything of the adapter but its two memories.
struct Registers {
  std::array<std::uint8_t, 256> bda{};
  int rows = 25;
  int cols = 80;
  std::uint8_t page = 0;
  std::array<std::uint8_t, 8> cur_col{};
  std::array<std::uint8_t, 8> cur_row{};
  std::uint8_t shape_start = 6, shape_end = 7;
  std::vector<std::pair<std::uint16_t, std::uint8_t>> ports;
  int retrace_waits = 0;
  bool retrace = false;
};

// One video memory, and the bytes of it that were handed out since it was
// last blanked: everything outside [lo, hi) is blank, so blanking it again
// need only write those. Bytes handed out to be kept and written at any time
// later (the window library keeps its page) stay in [kept_lo, kept_hi), which
// every blanking writes from then on.
struct Memory {
  std::array<std::uint8_t, kSegmentBytes> cells{};
  std::size_t lo = 0, hi = kSegmentBytes;  // zero-filled at first: not blank
  std::size_t kept_lo = kSegmentBytes, kept_hi = 0;

  std::span<std::uint8_t> hand_out(std::size_t off, std::size_t n) {
    if (n > 0) {
      lo = std::min(lo, off);
      hi = std::max(hi, off + n);
    }
    return {cells.data() + off, n};
  }

  std::span<std::uint8_t> keep(std::size_t off, std::size_t n) {
    if (n > 0) {
      kept_lo = std::min(kept_lo, off);
      kept_hi = std::max(kept_hi, off + n);
    }
    return hand_out(off, n);
  }
};

struct Adapter : Registers {
  Memory colour;
  Memory mono;
};

// Constant-initialised, so that reaching it costs no first-use check.
constinit Adapter adapter;

Adapter& ad() { return adapter; }

std::uint8_t mode() { return ad().bda[kBdaVideoMode]; }
bool mono_mode() { return mode() == 7; }

std::size_t page_bytes() {
  return static_cast<std::size_t>(ad().rows) * static_cast<std::size_t>(ad().cols) * 2;
}

// Byte offset of the cell at (row, col), from 0, inside a page.
std::size_t cell_offset(int row, int col) {
  return (static_cast<std::size_t>(row) * static_cast<std::size_t>(ad().cols) +
          static_cast<std::size_t>(col)) * 2;
}

// Cells of a page in the current mode's buffer (mono has one page).
std::span<std::uint8_t> page_cells(std::uint8_t page) {
  Adapter& a = ad();
  if (mono_mode()) return a.mono.hand_out(0, std::min(page_bytes(), kSegmentBytes));
  std::size_t off = (page_bytes() * page) % 65536;
  if (off + page_bytes() > kSegmentBytes) off = 0;
  return a.colour.hand_out(off, page_bytes());
}

std::uint8_t* cell_at(std::uint8_t page, int row, int col) {
  return page_cells(page).data() + cell_offset(row, col);
}

// Blank cells: one written, then copied over the rest in doubling runs.
void blank(std::span<std::uint8_t> cells, std::uint8_t attr) {
  const std::size_t n = cells.size() & ~std::size_t{1};
  if (n == 0) return;
  cells[0] = ' ';
  cells[1] = attr;
  for (std::size_t done = 2; done < n; done *= 2) {
    std::memcpy(cells.data() + done, cells.data(), std::min(done, n - done));
  }
}

// The whole memory blank: only the bytes handed out since it last was are
// written (from an even offset, so that each cell keeps its pair).
void blank(Memory& m, std::uint8_t attr) {
  if (m.lo < m.hi) {
    const std::size_t lo = m.lo & ~std::size_t{1};
    const std::size_t hi = std::min(m.hi + (m.hi & 1), kSegmentBytes);
    blank(std::span(m.cells).subspan(lo, hi - lo), attr);
  }
  m.lo = m.kept_lo;
  m.hi = m.kept_hi;
}

}  // namespace

void reset(bool mono) {
  Adapter& a = ad();
  // The registers anew; the memories blank again (blank() writes what was
  // handed out of them).
  static_cast<Registers&>(a) = Registers{};
  a.bda[kBdaVideoMode] = mono ? 7 : 3;
  if (mono) {
    a.shape_start = 11;
    a.shape_end = 12;
  }
  blank(a.colour, 0x07);
  blank(a.mono, 0x07);
}

namespace {

Memory* memory_at(std::uint16_t seg) {
  return seg == kColourSegment ? &ad().colour : seg == kMonoSegment ? &ad().mono : nullptr;
}

}  // namespace

std::span<std::uint8_t> segment(std::uint16_t seg) {
  Memory* m = memory_at(seg);
  return m ? m->keep(0, kSegmentBytes) : std::span<std::uint8_t>{};
}

std::span<std::uint8_t> segment_part(std::uint16_t seg, std::size_t off, std::size_t n) {
  Memory* m = memory_at(seg);
  if (!m || off >= kSegmentBytes) return {};
  return m->keep(off, std::min(n, kSegmentBytes - off));
}

int rows() { return ad().rows; }
int cols() { return ad().cols; }

void set_rows(int r) { ad().rows = std::clamp(r, 1, 50); }

std::span<std::uint8_t> displayed() { return page_cells(ad().page); }

std::uint8_t active_page() { return ad().page; }

std::uint8_t& bda(std::uint16_t offset) { return ad().bda[offset & 0xFF]; }

void port_out(std::uint16_t port, std::uint8_t value) { ad().ports.emplace_back(port, value); }

std::uint8_t port_in(std::uint16_t port) {
  if (port != 0x3DA) return 0xFF;
  // The status bit toggles on every read, so a wait for the retrace ends.
  Adapter& a = ad();
  a.retrace = !a.retrace;
  if (a.retrace) ++a.retrace_waits;
  return a.retrace ? 0x09 : 0x00;
}

const std::vector<std::pair<std::uint16_t, std::uint8_t>>& port_log() { return ad().ports; }
void clear_port_log() {
  ad().ports.clear();
  ad().retrace_waits = 0;
}
int retrace_waits() { return ad().retrace_waits; }

void set_mode(std::uint8_t m) {
  Adapter& a = ad();
  m &= 0x7F;
  a.bda[kBdaVideoMode] = m;
  a.cols = (m == 0 || m == 1) ? 40 : 80;
  a.rows = 25;
  a.page = 0;
  a.cur_col.fill(0);
  a.cur_row.fill(0);
  if (m == 7) {
    a.shape_start = 11;
    a.shape_end = 12;
  } else {
    a.shape_start = 6;
    a.shape_end = 7;
  }
  blank(a.colour, 0x07);
  blank(a.mono, 0x07);
}

void set_cursor_shape(std::uint8_t start, std::uint8_t end) {
  ad().shape_start = start;
  ad().shape_end = end;
}

namespace {

void place_cursor(std::uint8_t page, std::uint8_t row, std::uint8_t col) {
  ad().cur_row[page & 7] = row;
  ad().cur_col[page & 7] = col;
}

}  // namespace

void set_cursor_pos(std::uint8_t page, std::uint8_t row, std::uint8_t col) {
  wait::tick();
  place_cursor(page, row, col);
}

CursorInfo get_cursor(std::uint8_t page) {
  const Adapter& a = ad();
  return {a.cur_col[page & 7], a.cur_row[page & 7], a.shape_start, a.shape_end};
}

void set_active_page(std::uint8_t page) {
  if (!mono_mode()) ad().page = page & 7;
}

namespace {

struct Rect {
  int top, left, bottom, right;
};

// The BIOS clips the rectangle to the screen.
Rect clip(std::uint8_t top, std::uint8_t left, std::uint8_t bottom, std::uint8_t right) {
  Rect r{top, left, std::min<int>(bottom, rows() - 1), std::min<int>(right, cols() - 1)};
  return r;
}

void scroll(bool up, std::uint8_t lines, std::uint8_t attr, Rect r) {
  wait::tick();
  if (r.top > r.bottom || r.left > r.right) return;
  const int height = r.bottom - r.top + 1;
  const int width = r.right - r.left + 1;
  const std::uint8_t page = ad().page;
  if (lines == 0 || lines >= height) lines = static_cast<std::uint8_t>(height);
  if (width == cols()) {
    // Whole rows lie end to end: the rows kept move `lines` rows at a time
    // (memcpy: the sanitizers' memmove goes a byte at a time), the rows
    // freed are blanked in one run.
    const auto row_bytes = static_cast<std::size_t>(width) * 2;
    const auto kept = static_cast<std::size_t>(height - lines) * row_bytes;
    const auto freed = static_cast<std::size_t>(lines) * row_bytes;
    std::uint8_t* const top = cell_at(page, r.top, 0);
    if (up) {
      for (std::size_t done = 0; done < kept; done += freed) {
        std::memcpy(top + done, top + done + freed, std::min(freed, kept - done));
      }
      blank({top + kept, freed}, attr);
    } else {
      for (std::size_t left = kept; left > 0;) {
        const std::size_t k = std::min(freed, left);
        left -= k;
        std::memcpy(top + freed + left, top + left, k);
      }
      blank({top, freed}, attr);
    }
    return;
  }
  for (int i = 0; i < height; ++i) {
    const int row = up ? r.top + i : r.bottom - i;
    const int src = up ? row + lines : row - lines;
    std::uint8_t* dst = cell_at(page, row, r.left);
    if ((up && src <= r.bottom) || (!up && src >= r.top)) {
      std::copy_n(cell_at(page, src, r.left), width * 2, dst);
    } else {
      blank({dst, static_cast<std::size_t>(width) * 2}, attr);
    }
  }
}

}  // namespace

void scroll_up(std::uint8_t lines, std::uint8_t attr, std::uint8_t top, std::uint8_t left,
               std::uint8_t bottom, std::uint8_t right) {
  scroll(true, lines, attr, clip(top, left, bottom, right));
}

void scroll_down(std::uint8_t lines, std::uint8_t attr, std::uint8_t top, std::uint8_t left,
                 std::uint8_t bottom, std::uint8_t right) {
  scroll(false, lines, attr, clip(top, left, bottom, right));
}

std::uint16_t read_char_attr(std::uint8_t page) {
  const CursorInfo c = get_cursor(page);
  if (c.row >= rows() || c.col >= cols()) return 0;
  const std::uint8_t* p = cell_at(page, c.row, c.col);
  return static_cast<std::uint16_t>(p[1] << 8 | p[0]);
}

void write_char_attr(std::uint8_t page, std::uint8_t ch, std::uint8_t attr, std::uint16_t count) {
  wait::tick();
  const CursorInfo c = get_cursor(page);
  if (c.row >= rows() || c.col >= cols()) return;
  // The BIOS writes count cells from the cursor without moving it, running on
  // into the next rows, and stops at the end of the page.
  std::span<std::uint8_t> cells = page_cells(page);
  std::size_t at = cell_offset(c.row, c.col);
  for (std::uint16_t i = 0; i < count && at + 1 < cells.size(); ++i, at += 2) {
    cells[at] = ch;
    cells[at + 1] = attr;
  }
}

namespace {

// Calls f(first, at, count) for each stretch of a run of cells from (row,
// col) that is on the screen: count cells from the run's cell first, at
// byte at of the page. The column byte wraps at 256.
template <class F>
void on_screen(std::uint8_t row, std::uint8_t col, std::size_t cells, F f) {
  if (row >= rows()) return;
  const auto width = static_cast<std::size_t>(cols());
  std::size_t first = 0;
  std::size_t c = col;
  while (first < cells) {
    if (c < width) f(first, cell_offset(row, static_cast<int>(c)), std::min(cells - first, width - c));
    first += 256 - c;
    c = 0;
  }
}

// A run's cells one service call at a time where one of the calls' ticks
// looks at the clock (what a frame then shows is as it would be), and
// between those in quiet stretches: many(first, count) makes the effects of
// count cells, and their ticks are made together.
template <int ticks_per_cell, class One, class Many>
void in_stretches(std::size_t cells, One one, Many many) {
  std::size_t done = 0;
  while (done < cells) {
    const auto quiet = std::min(cells - done,
                                static_cast<std::size_t>(wait::ticks_before_look() / ticks_per_cell));
    if (quiet == 0) {
      one(done++);
      continue;
    }
    many(done, quiet);
    wait::tick(static_cast<int>(quiet) * ticks_per_cell);
    done += quiet;
  }
}

void store(std::uint8_t page, std::uint8_t row, std::uint8_t col, std::span<const std::uint8_t> cells) {
  std::uint8_t* mem = page_cells(page).data();
  on_screen(row, col, cells.size() / 2, [&](std::size_t first, std::size_t at, std::size_t count) {
    std::memcpy(mem + at, cells.data() + 2 * first, 2 * count);
  });
}

void load(std::uint8_t page, std::uint8_t row, std::uint8_t col, std::span<std::uint8_t> cells) {
  std::fill(cells.begin(), cells.end(), std::uint8_t{0});
  const std::uint8_t* mem = page_cells(page).data();
  on_screen(row, col, cells.size() / 2, [&](std::size_t first, std::size_t at, std::size_t count) {
    std::memcpy(cells.data() + 2 * first, mem + at, 2 * count);
  });
}

}  // namespace

void write_cells(std::uint8_t page, std::uint8_t row, std::uint8_t col,
                 std::span<const std::uint8_t> cells) {
  const auto column = [col](std::size_t i) { return static_cast<std::uint8_t>(col + i); };
  const auto one = [&](std::size_t i) {
    set_cursor_pos(page, row, column(i));
    write_char_attr(page, cells[2 * i], cells[2 * i + 1], 1);
  };
  const auto many = [&](std::size_t first, std::size_t count) {
    store(page, row, column(first), cells.subspan(2 * first, 2 * count));
    place_cursor(page, row, column(first + count - 1));
  };
  in_stretches<2>(cells.size() / 2, one, many);
}

void read_cells(std::uint8_t page, std::uint8_t row, std::uint8_t col, std::span<std::uint8_t> cells) {
  const auto column = [col](std::size_t i) { return static_cast<std::uint8_t>(col + i); };
  const auto one = [&](std::size_t i) {
    set_cursor_pos(page, row, column(i));
    const std::uint16_t cell = read_char_attr(page);
    cells[2 * i] = static_cast<std::uint8_t>(cell & 0xFF);
    cells[2 * i + 1] = static_cast<std::uint8_t>(cell >> 8);
  };
  const auto many = [&](std::size_t first, std::size_t count) {
    load(page, row, column(first), cells.subspan(2 * first, 2 * count));
    place_cursor(page, row, column(first + count - 1));
  };
  in_stretches<1>(cells.size() / 2, one, many);
}

ModeInfo get_mode() {
  return {mode(), static_cast<std::uint8_t>(cols()), ad().page};
}

HardwareCursor hardware_cursor() {
  const CursorInfo c = get_cursor(ad().page);
  const bool on_screen = c.row < rows() && c.col < cols();
  return {c.col, c.row, on_screen && (c.start & 0x20) == 0};
}

}  // namespace pc::video
