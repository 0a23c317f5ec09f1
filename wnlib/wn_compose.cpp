// Screen composition: freeze and defrost, drawing windows and panes, the
// full repaint, the save-under of the active window, and the refresh that
// every change to a window ends in.
#include <algorithm>
#include <cstddef>

#include "wnlib/wnlib.hpp"

namespace {

std::size_t screen_cells() { return wn_area(v_rows, v_cols); }

void free_saveunder() {
  wn_free(wn_saveunder->cells);
  wn_free(wn_saveunder);
  wn_saveunder = nullptr;
}

void repaint(const wn_rect& r) {
  wn_freeze();
  wn_recompose();
  wn_defrost(r.x1, r.y1, r.x2, r.y2);
}

}  // namespace

void wn_freeze() {
  if (wn_frozen == 0) v_target = wn_compbuf;
  ++wn_frozen;
}

void wn_defrost(int x1, int y1, int x2, int y2) {
  if (wn_frozen > 0) --wn_frozen;
  if (wn_frozen != 0) return;
  v_target = v_screen;
  x1 = std::max(x1, 1);
  y1 = std::max(y1, 1);
  x2 = std::min(x2, v_cols);
  y2 = std::min(y2, v_rows);
  if (x1 > x2) return;
  if (y1 <= y2 && wn_rowsrun(x1, y1, x2 - x1 + 1)) {
    wn_putcells(wn_compbuf + wn_cellindex(x1, y1, v_cols), v_screen, x1, y1, (y2 - y1 + 1) * v_cols);
    return;
  }
  for (int r = y1; r <= y2; ++r) {
    const vs_cell* from = wn_compbuf + wn_cellindex(x1, r, v_cols);
    wn_putcells(from, v_screen, x1, r, x2 - x1 + 1);
  }
}

int wn_draww(int w) {
  if (!wn_valid(w)) {
    wn_error(WN_BADHANDLE, F_WN_DRAWW);
    return WN_BADHANDLE;
  }
  if (wn_table[w]->hidden) return WN_NOTDRAWN;
  wn_drawframe(w);
  wn_updatew(w);
  return 0;
}

int wn_updatew(int w) {
  if (!wn_valid(w)) {
    wn_error(WN_BADHANDLE, F_WN_UPDATEW);
    return WN_BADHANDLE;
  }
  const wn_record* rec = wn_table[w];
  if (rec->hidden) return WN_NOTDRAWN;
  for (int t = rec->firsttile; t != NO_TILE && t < WN_MAXTILES && rec->tiles[t];
       t = rec->tiles[t]->next) {
    wn_updatet(w, t);
  }
  return 0;
}

int wn_updatet(int w, int t) {
  if (!wn_valid(w)) {
    wn_error(WN_BADHANDLE, F_WN_UPDATET);
    return WN_BADHANDLE;
  }
  const wn_record* rec = wn_table[w];
  const wn_tile* tile = rec->tiles[t];
  if (tile->closed) return WN_NOTDRAWN;
  const int nb = rec->border == 0 ? 1 : 0;
  const bool first = t == rec->firsttile;
  const int rows = tile->height + nb + ((nb == 1 && first) ? 1 : 0);
  // Fitting keeps the view inside the virtual screen; never read past it.
  const int cols = std::min(rec->width + 2 * nb, tile->vscols - tile->viewcol + 1);
  const int col = rec->x + 1 - nb;
  const int row0 = rec->y + tile->top + (1 - nb) + ((nb == 1 && !first) ? 1 : 0);
  for (int i = 0; i < rows && cols > 0; ++i) {
    const int vrow = tile->viewrow + i;
    if (vrow < 1 || vrow > tile->vsrows || tile->viewcol < 1) break;
    const vs_cell* from = tile->cells + wn_cellindex(tile->viewcol, vrow, tile->vscols);
    wn_putcells(from, v_target, col, row0 + i, cols);
  }
  if (w == wn_active && t == rec->acttile) wn_placecursor();
  return 0;
}

void wn_recompose() {
  wn_putunder();
  if (wn_background) wn_putcells(wn_background, v_target, 1, 1, static_cast<int>(screen_cells()));
  for (int h = wn_bottom; wn_valid(h); h = wn_table[h]->above) {
    if (h != wn_active) wn_draww(h);
  }
  if (wn_valid(wn_active)) {
    wn_takeunder();
    wn_draww(wn_active);
  }
}

void wn_takeunder() {
  if (wn_saveunder) free_saveunder();
  if (!wn_valid(wn_active)) return;
  const wn_record* rec = wn_table[wn_active];
  auto* save = static_cast<wn_saverec*>(wn_alloc(sizeof(wn_saverec)));
  if (!save) return;
  save->x = rec->x;
  save->y = rec->y;
  save->rows = rec->height + 2;
  save->cols = rec->width + 2;
  const std::size_t count = wn_area(save->rows, save->cols);
  save->cells = static_cast<vs_cell*>(wn_alloc(count * sizeof(vs_cell)));
  if (!save->cells) {
    wn_free(save);
    return;
  }
  // What cannot be read back (the ANSI method) stays blank, as the
  // background of that method is; the cells read back need no blank first.
  constexpr vs_cell kBlank{0, 0x0F};
  if (save->rows > 0 && wn_rowsrun(save->x, save->y, save->cols)) {
    const std::size_t read = wn_cellsread(v_target, save->x, save->y, static_cast<int>(count));
    wn_fillcells(save->cells + read, count - read, kBlank);
    wn_getcells(v_target, save->x, save->y, save->cells, static_cast<int>(count));
    wn_saveunder = save;
    return;
  }
  // When the first and the last row are read whole, so is every row between.
  const auto read_whole = [save](int i) {
    return wn_cellsread(v_target, save->x, save->y + i, save->cols) ==
           static_cast<std::size_t>(save->cols);
  };
  if (save->rows <= 0 || !read_whole(0) || !read_whole(save->rows - 1)) {
    wn_fillcells(save->cells, count, kBlank);
  }
  for (int i = 0; i < save->rows; ++i) {
    wn_getcells(v_target, save->x, save->y + i, save->cells + wn_area(i, save->cols), save->cols);
  }
  wn_saveunder = save;
}

void wn_putunder() {
  if (!wn_saveunder) return;
  const wn_saverec* save = wn_saveunder;
  if (save->rows > 0 && wn_rowsrun(save->x, save->y, save->cols)) {
    wn_putcells(save->cells, v_target, save->x, save->y, static_cast<int>(wn_area(save->rows, save->cols)));
    free_saveunder();
    return;
  }
  for (int i = 0; i < save->rows; ++i) {
    wn_putcells(save->cells + wn_area(i, save->cols), v_target, save->x, save->y + i, save->cols);
  }
  free_saveunder();
}

void wn_dropunder() {
  if (wn_saveunder) free_saveunder();
}

void wn_refresh(int w, int t, int dx, int dy, int dw, int dh, int tileonly) {
  v_hideshape();
  const wn_record* rec = wn_table[w];
  wn_rect r = wn_framerect(w);
  if (dx != 0 || dy != 0 || dw != 0 || dh != 0) {
    if (dx > 0) r.x1 -= dx; else r.x2 -= dx;
    if (dy > 0) r.y1 -= dy; else r.y2 -= dy;
    if (dw > 0) r.x2 += dw;
    if (dh > 0) r.y2 += dh;
    if (w == wn_active && v_method == V_MEMORY && wn_frozen == 0) {
      wn_putcells(v_screen, wn_compbuf, 1, 1, static_cast<int>(screen_cells()));
      wn_freeze();
      wn_putunder();
      wn_takeunder();
      wn_draww(w);
      wn_defrost(r.x1, r.y1, r.x2, r.y2);
    } else {
      repaint(r);
    }
  } else if (wn_covered(w) != 0) {
    // Nothing of it shows.
  } else if (tileonly && wn_texposed(w, t) && rec->hidden == 0) {
    wn_updatet(w, t);
  } else if (!tileonly && rec->hidden == 0 && wn_exposed(w)) {
    if (v_method == V_MEMORY) {
      wn_draww(w);
    } else {
      wn_freeze();
      wn_draww(w);
      wn_defrost(r.x1, r.y1, r.x2, r.y2);
    }
  } else if (wn_exposed(w) && rec->hidden == 0) {
    // Uncovered, but the changed tile cannot show: nothing to do.
  } else {
    repaint(r);
  }
  v_restoreshape();
}
