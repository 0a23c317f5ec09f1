// Video, cursor and cell services over the video BIOS; in the ANSI method the
// cursor position goes out as an escape sequence.
#include "wnlib/device/v_services.hpp"

#include <algorithm>
#include <cstddef>

#include "platform/pc/console.hpp"
#include "platform/pc/video.hpp"
#include "wnlib/wn_defaults.hpp"
#include "wnlib/wnlib.hpp"

std::uint8_t v_curstart = wn_defaults.curstart;
std::uint8_t v_curend = wn_defaults.curend;
std::uint8_t v_curvisible = wn_defaults.curvisible;

namespace video = pc::video;

int v_getmode() { return video::get_mode().mode; }

int v_getpage() { return video::get_mode().page; }

int v_smode(int mode) {
  const auto m = static_cast<std::int8_t>(mode);
  if (m < 0 || m > 15) {
    wn_error(WN_BADPARAM, F_V_SMODE);
    return WN_BADPARAM;
  }
  video::set_mode(static_cast<std::uint8_t>(m));
  return 0;
}

void v_getcursor(int& col, int& row, int& start, int& end) {
  const video::CursorInfo c = video::get_cursor(v_page);
  col = c.col;
  row = c.row;
  start = c.start;
  end = c.end;
}

void v_setshape(int start, int end) {
  const auto s = static_cast<std::uint8_t>(start);
  const auto e = static_cast<std::uint8_t>(end);
  if (v_egarows != 43) {
    video::set_cursor_shape(s, e);
    return;
  }
  // EGA: cursor emulation off while the shape is set, then the CRTC index.
  std::uint8_t& info = video::bda(video::kBdaEgaInfo);
  const std::uint8_t saved = info;
  info = static_cast<std::uint8_t>(saved | 1);
  video::set_cursor_shape(s, e);
  info = saved;
  video::port_out(0x3B4, 0x14);
}

void v_hideshape() { v_setshape(0x20, 0); }

void v_restoreshape() {
  if (v_curvisible == 1) v_setshape(v_curstart, v_curend);
}

void cursor_off() {
  v_curvisible = 0;
  v_setshape(0x20, 0);
}

void cursor_on() {
  v_curvisible = 1;
  v_setshape(v_curstart, v_curend);
}

namespace {

// The decimal digits of v, as %d writes them.
char* put_number(char* out, int v) {
  unsigned u = static_cast<unsigned>(v);
  if (v < 0) {
    *out++ = '-';
    u = 0u - u;
  }
  char digits[10];
  int n = 0;
  do {
    digits[n++] = static_cast<char>('0' + u % 10);
    u /= 10;
  } while (u != 0);
  while (n > 0) *out++ = digits[--n];
  return out;
}

}  // namespace

char* v_cursor_sequence(char* out, int row, int col) {
  *out++ = '\x1b';
  *out++ = '[';
  out = put_number(out, row);
  *out++ = ';';
  out = put_number(out, col);
  *out++ = 'H';
  return out;
}

void v_gotoxy(int col, int row) {
  if (v_method == V_ANSI) {
    char sequence[kCursorSequenceBytes];
    const char* end = v_cursor_sequence(sequence, row + 1, col + 1);
    pc::console::write({sequence, static_cast<std::size_t>(end - sequence)});
    return;
  }
  video::set_cursor_pos(v_page, static_cast<std::uint8_t>(row), static_cast<std::uint8_t>(col));
}

void v_writecell(int col, int row, std::uint8_t ch, std::uint8_t attr) {
  video::set_cursor_pos(v_page, static_cast<std::uint8_t>(row - 1),
                        static_cast<std::uint8_t>(col - 1));
  video::write_char_attr(v_page, ch, attr, 1);
}

int v_readcell(int col, int row) {
  video::set_cursor_pos(v_page, static_cast<std::uint8_t>(row - 1),
                        static_cast<std::uint8_t>(col - 1));
  return video::read_char_attr(v_page);
}

namespace {

// Calls part(row, col, first, n) for the n cells from the run's cell first
// that lie in one row, row by row up to the last; the row's part reaches
// its end, or is one cell from a column past it. Rows and columns from 0.
template <class Part>
void row_by_row(int col, int row, int count, Part part) {
  for (int first = 0; first < count && row <= v_rows; ++row, col = 1) {
    const int n = std::min(count - first, std::max(1, v_cols - col + 1));
    part(static_cast<std::uint8_t>(row - 1), static_cast<std::uint8_t>(col - 1), first, n);
    first += n;
  }
}

std::size_t bytes(int cells) { return 2 * static_cast<std::size_t>(cells); }

}  // namespace

void v_writecells(int col, int row, const vs_cell* cells, int count) {
  const auto* run = reinterpret_cast<const std::uint8_t*>(cells);
  row_by_row(col, row, count, [run](std::uint8_t r, std::uint8_t c, int first, int n) {
    video::write_cells(v_page, r, c, {run + bytes(first), bytes(n)});
  });
}

void v_readcells(int col, int row, vs_cell* cells, int count) {
  auto* run = reinterpret_cast<std::uint8_t*>(cells);
  row_by_row(col, row, count, [run](std::uint8_t r, std::uint8_t c, int first, int n) {
    video::read_cells(v_page, r, c, {run + bytes(first), bytes(n)});
  });
}

int wn_placecursor() {
  if (!wn_valid(wn_active)) return 0;
  const wn_record* w = wn_table[wn_active];
  const wn_tile* t = w->tiles[w->acttile];
  if (!t) return 0;
  if (vs_inview(wn_active, w->acttile, t->curcol, t->currow)) {
    const int b = w->border != 0 ? 1 : 0;
    const int e = (w->border == 0 && w->acttile != w->firsttile) ? 1 : 0;
    const int sx = w->x + b + (t->curcol - t->viewcol);
    const int sy = w->y + t->top + b + e + (t->currow - t->viewrow);
    v_gotoxy(sx - 1, sy - 1);
  } else {
    v_gotoxy(v_cols, v_rows);
  }
  return 0;
}

// No font hardware here: the row count of the text mode stands for the font.
void v_ega43() {
  video::set_rows(43);
  v_egarows = 43;
  v_setshape(6, 0);
}

void v_ega25() {
  video::set_rows(25);
  v_setshape(11, 13);
  v_egarows = 25;
}
