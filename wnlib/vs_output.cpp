// Text output into virtual screens: formatted text, single cells, scrolling
// a rectangle up, and the virtual cursor. What is visible goes to the screen
// at once, cell by cell.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "wnlib/wnlib.hpp"

namespace {

constexpr int kTabWidth = 10;
constexpr std::size_t kFormatBuffer = 1000;

// Colour numbers are taken modulo 16.
std::uint8_t attribute(int fg, int bg) {
  return static_cast<std::uint8_t>(((bg & 0x0F) << 4) | (fg & 0x0F));
}

// 0, or the reported code of a bad window or tile.
int check(int w, int t, int func) {
  const int code = !wn_valid(w) ? WN_BADHANDLE : !wn_validtile(w, t) ? WN_BADTILE : 0;
  if (code) wn_error(code, func);
  return code;
}

vs_cell& cell_at(wn_tile* tile, int col, int row) {
  return tile->cells[wn_cellindex(col, row, tile->vscols)];
}

bool on_screen(const wn_tile* tile, int col, int row) {
  return col >= 1 && col <= tile->vscols && row >= 1 && row <= tile->vsrows;
}

// A cell beneath the active window goes into its save-under copy.
void to_saveunder(int sx, int sy, vs_cell c) {
  wn_saverec* save = wn_saveunder;
  if (!save) return;
  const int col = sx - save->x + 1;
  const int row = sy - save->y + 1;
  if (col < 1 || col > save->cols || row < 1 || row > save->rows) return;
  save->cells[wn_cellindex(col, row, save->cols)] = c;
}

// The rectangle's rows moved up by k at once, the k rows freed at its foot
// blank: the same cells as k moves by one row.
void move_rows_up(wn_tile* tile, int x1, int y1, int x2, int y2, int k, vs_cell blank) {
  const auto width = static_cast<std::size_t>(x2 - x1 + 1);
  for (int r = y1; r + k <= y2; ++r) {
    wn_movecells(&cell_at(tile, x1, r), &cell_at(tile, x1, r + k), width);
  }
  for (int r = std::max(y1, y2 - k + 1); r <= y2; ++r) {
    std::fill_n(&cell_at(tile, x1, r), width, blank);
  }
}

bool plain(char c) { return c != '\0' && c != '\n' && c != '\r' && c != '\t'; }

// What vs_putc does for n characters from (col, row) on, all within the
// tile's row: the cells written, and those that show put on the screen in
// runs.
void put_run(int w, int t, int col, int row, std::uint8_t attr, const char* chars, int n) {
  const wn_record* rec = wn_table[w];
  wn_tile* tile = rec->tiles[t];
  vs_cell* cells = &cell_at(tile, col, row);
  for (int i = 0; i < n; ++i) cells[i] = {static_cast<std::uint8_t>(chars[i]), attr};
  if (rec->hidden || tile->closed) return;
  const int b = rec->border != 0 ? 1 : 0;
  const int e = (b == 0 && t != rec->firsttile) ? 1 : 0;
  const int sx = rec->x + b + (col - tile->viewcol);
  const int sy = rec->y + tile->top + b + e + (row - tile->viewrow);
  // The active window's cells show where they are in view, which is a
  // stretch of a row: the run's cells in it go in one run, the rest nowhere.
  if (w == wn_active) {
    int first, end;
    if (!vs_viewcols(w, t, row, first, end)) return;
    const int from = std::max(col, first), to = std::min(col + n, end);
    if (from < to) wn_putrun(cells + (from - col), v_target, sx + (from - col), sy, to - from);
    return;
  }
  for (int i = 0; i < n;) {
    const int state = vs_cellstate(w, t, col + i, row);
    if (state != 1) {
      if (state == 2) to_saveunder(sx + i, sy, cells[i]);
      ++i;
      continue;
    }
    int end = i + 1;
    while (end < n && vs_cellstate(w, t, col + end, row) == 1) ++end;
    wn_putrun(&cells[i], v_target, sx + i, sy, end - i);
    i = end;
  }
}

}  // namespace

int vs_printf(int w, int t, int fg, int bg, const char* format, ...) {
  if (const int bad = check(w, t, F_VS_PRINTF)) return bad;
  static char text[kFormatBuffer];
  std::va_list ap;
  va_start(ap, format);
  const int n = std::vsnprintf(text, sizeof text, format, ap);
  va_end(ap);
  if (n < 0) return 0;

  wn_tile* tile = wn_table[w]->tiles[t];
  for (const char* p = text; *p; ++p) {
    const auto c = static_cast<std::uint8_t>(*p);
    if (plain(*p) && on_screen(tile, tile->curcol, tile->currow)) {
      // The characters up to the row's end at once.
      int run = 1;
      while (tile->curcol + run <= tile->vscols && plain(p[run])) ++run;
      put_run(w, t, tile->curcol, tile->currow, attribute(fg, bg), p, run);
      tile->curcol += run;
      p += run - 1;
    } else if (c == '\n') {
      ++tile->currow;
      tile->curcol = 1;
    } else if (c == '\r') {
      // Neither written nor moved.
    } else if (c == '\t') {
      // The cells passed over keep their content.
      do {
        ++tile->curcol;
      } while (tile->curcol % kTabWidth != 0);
    } else {
      vs_putc(w, t, tile->curcol, tile->currow, fg, bg, c);
      ++tile->curcol;
    }
    if (tile->curcol > tile->vscols) {
      tile->curcol = 1;
      ++tile->currow;
    }
    if (tile->currow > tile->vsrows) {
      vs_delrow(w, t, 1, 1, tile->vscols, tile->vsrows, 1, 0, 0);
      tile->currow = tile->vsrows;
    }
  }
  // The cursor is placed once, where the text ended: nothing is shown
  // between two characters, and a list of many thousand lines filled line
  // by line spent a third of its time placing it after every character.
  if (text[0] != '\0') vs_locatecur(w, t, tile->curcol, tile->currow);
  return 0;
}

int vs_putc(int w, int t, int col, int row, int fg, int bg, std::uint8_t ch) {
  if (ch == 0) return 0;
  if (const int bad = check(w, t, F_VS_PUTC)) return bad;
  const wn_record* rec = wn_table[w];
  wn_tile* tile = rec->tiles[t];
  if (!on_screen(tile, col, row)) {
    wn_error(WN_BADPARAM, F_VS_PUTC);
    return WN_BADPARAM;
  }
  vs_cell& cell = cell_at(tile, col, row);
  cell = {ch, attribute(fg, bg)};
  if (rec->hidden || tile->closed) return 0;

  const int state = vs_cellstate(w, t, col, row);
  if (state == 0) return 0;
  const int b = rec->border != 0 ? 1 : 0;
  const int e = (b == 0 && t != rec->firsttile) ? 1 : 0;
  const int sx = rec->x + b + (col - tile->viewcol);
  const int sy = rec->y + tile->top + b + e + (row - tile->viewrow);
  if (state == 1) {
    wn_putcells(&cell, v_target, sx, sy, 1);
  } else {
    to_saveunder(sx, sy, cell);
  }
  return 0;
}

int vs_delrow(int w, int t, int x1, int y1, int x2, int y2, int count, int fg, int bg) {
  if (const int bad = check(w, t, F_VS_DELROW)) return bad;
  wn_tile* tile = wn_table[w]->tiles[t];
  if (!(1 <= x1 && x1 <= x2 && x2 <= tile->vscols && 1 <= y1 && y1 <= y2 &&
        y2 <= tile->vsrows)) {
    wn_error(WN_BADPARAM, F_VS_DELROW);
    return WN_BADPARAM;
  }
  const vs_cell blank{' ', attribute(fg, bg)};
  // Past the rectangle's height every further row deleted is blank already.
  const int k = std::clamp(count, 0, y2 - y1 + 1);
  if (x1 == 1 && x2 == tile->vscols && y1 == 1 && y2 == tile->vsrows) {
    for (int i = 0; i < k; ++i) vs_scrollup(tile, blank);
  } else {
    move_rows_up(tile, x1, y1, x2, y2, k, blank);
  }
  wn_refresh(w, t, 0, 0, 0, 0, 1);
  return 0;
}

int vs_locatecur(int w, int t, int col, int row) {
  if (const int bad = check(w, t, F_VS_LOCATECUR)) return bad;
  const wn_record* rec = wn_table[w];
  wn_tile* tile = rec->tiles[t];
  if (!on_screen(tile, col, row)) {
    wn_error(WN_BADPARAM, F_VS_LOCATECUR);
    return WN_BADPARAM;
  }
  tile->curcol = col;
  tile->currow = row;
  if (w == wn_active && t == rec->acttile) wn_placecursor();
  return 0;
}
