// Window and tile creation, duplication and deletion, and the fitting of
// panes to their virtual screens.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "wnlib/wnlib.hpp"

namespace {

// Creation arguments are 16-bit unsigned values.
int u16(int v) { return static_cast<std::uint16_t>(v); }

std::size_t cell_count(const wn_tile* t) {
  return static_cast<std::size_t>(t->vsrows) * static_cast<std::size_t>(t->vscols);
}

vs_cell* new_cells(std::size_t count) {
  return static_cast<vs_cell*>(wn_alloc(count * sizeof(vs_cell)));
}

// Rows a pane shows: a frameless window adds the row below each pane and,
// for its first pane, the top frame row.
int shown_rows(const wn_record* w, int t) {
  const int nb = w->border == 0 ? 1 : 0;
  return w->tiles[t]->height + nb + ((nb == 1 && t == w->firsttile) ? 1 : 0);
}

// Release one tile record and its virtual screen, and empty its slot.
void release_tile(wn_record* w, int t) {
  wn_free(vs_block(w->tiles[t]));
  wn_free(w->tiles[t]);
  w->tiles[t] = nullptr;
}

}  // namespace

int wn_createw(int vsrows, int vscols, int x, int y, int viewcol, int viewrow, int height,
               int width, int suspcopy, int border, const char* name, const char* tilename) {
  vsrows = u16(vsrows);
  vscols = u16(vscols);
  x = u16(x);
  y = u16(y);
  viewcol = u16(viewcol);
  viewrow = u16(viewrow);
  height = u16(height);
  width = u16(width);

  const int h = wn_newhandle();
  if (h == NO_WINDOW) {
    wn_error(WN_MAXWIN, F_WN_CREATEW);
    return WN_MAXWIN;
  }
  // A frameless pane also shows the frame rows and columns: it needs a
  // virtual screen of at least 2 x 2 cells, or fitting would go below 0.
  if (border == 0 && (vsrows < 2 || vscols < 2)) {
    wn_error(WN_BADPARAM, F_WN_CREATEW);
    return WN_BADPARAM;
  }
  auto* rec = static_cast<wn_record*>(wn_alloc(sizeof(wn_record)));
  if (!rec) {
    wn_error(WN_NOMEM, F_WN_CREATEW);
    return WN_NOMEM;
  }
  std::memset(rec, 0, sizeof *rec);
  wn_table[h] = rec;
  auto* tile = static_cast<wn_tile*>(wn_alloc(sizeof(wn_tile)));
  if (!tile) {
    wn_free(rec);
    wn_table[h] = nullptr;
    wn_error(WN_NOMEM, F_WN_CREATEW);
    return WN_NOMEM;
  }
  std::memset(tile, 0, sizeof *tile);
  rec->tiles[0] = tile;

  if (height == 0) height = 1;
  if (height + 2 >= v_rows) height = v_rows - 2;
  if (width == 0) width = 1;
  if (width + 2 >= v_cols) width = v_cols - 2;
  if (x == 0) x = 1;
  if (x + width + 1 > v_cols) x = v_cols - width - 1;
  if (y == 0) y = 1;
  if (y + height + 1 > v_rows) y = v_rows - height - 1;
  if (viewcol == 0) viewcol = 1;
  if (viewrow == 0) viewrow = 1;
  if (vsrows == 0) vsrows = 1;
  if (vscols == 0) vscols = 1;

  const std::size_t count = static_cast<std::size_t>(vsrows) * static_cast<std::size_t>(vscols);
  vs_cell* cells = new_cells(count);
  if (!cells) {
    wn_free(tile);
    wn_free(rec);
    wn_table[h] = nullptr;
    wn_error(WN_NOMEM, F_WN_CREATEW);
    return WN_NOMEM;
  }
  wn_fillcells(cells, count, {0, 0x0F});

  rec->x = x;
  rec->y = y;
  rec->suspcopy = suspcopy;
  rec->hidden = 1;
  rec->border = border;
  rec->below = rec->above = NO_WINDOW;
  rec->firsttile = rec->lasttile = rec->acttile = 0;
  rec->width = width;
  rec->height = height;
  rec->attr = wn_inactattr;
  rec->borderset = wn_defborder;
  rec->name = name;
  rec->namepos = 0;

  tile->cells = cells;
  tile->cellshift = tile->cellspare = 0;
  tile->name = tilename;
  tile->next = tile->prev = NO_TILE;
  tile->barkind = tile->barstate = wn_defbars;
  tile->suspcopy = 0;
  tile->nameattr = wn_tileattr;
  tile->closed = 0;
  tile->height = height;
  tile->vsrows = vsrows;
  tile->vscols = vscols;
  tile->viewcol = viewcol;
  tile->viewrow = viewrow;
  tile->curcol = tile->currow = 1;
  tile->top = 0;
  tile->vfrac = tile->hfrac = 0.0;
  tile->namepos = 1;

  for (int t = 1; t < WN_MAXTILES; ++t) rec->tiles[t] = nullptr;
  wn_fittiles(h, 0);
  return h;
}

int wn_fittiles(int w, int t) {
  wn_record* rec = wn_table[w];
  const int nb = rec->border == 0 ? 1 : 0;
  bool changed = false;

  for (int u = t; u != NO_TILE; u = rec->tiles[u]->next) {
    wn_tile* tile = rec->tiles[u];
    const int shown = shown_rows(rec, u);
    if (tile->vsrows < shown) {
      const int d = shown - tile->vsrows;
      tile->height -= d;
      if (u == rec->lasttile) {
        rec->height -= d;
      } else {
        wn_tile* below = rec->tiles[tile->next];
        below->height += d;
        below->top -= d;
      }
      changed = true;
    }
    if (tile->vscols < rec->width + 2 * nb) {
      rec->width = tile->vscols - 2 * nb;
      changed = true;
    }
  }

  wn_tile* tile = rec->tiles[t];
  const int maxcol = tile->vscols - (rec->width + 2 * nb) + 1;
  const int maxrow = tile->vsrows - shown_rows(rec, t) + 1;
  if (tile->viewcol < 1) {
    tile->viewcol = 1;
    changed = true;
  }
  if (tile->viewrow < 1) {
    tile->viewrow = 1;
    changed = true;
  }
  if (tile->viewcol > maxcol) {
    tile->viewcol = maxcol;
    changed = true;
  }
  if (tile->viewrow > maxrow) {
    tile->viewrow = maxrow;
    changed = true;
  }
  return changed ? 1 : 0;
}

int wn_copyw(int src) {
  const int h = wn_newhandle();
  if (h == NO_WINDOW) {
    wn_error(WN_MAXWIN, F_WN_COPYW);
    return WN_MAXWIN;
  }
  auto* rec = static_cast<wn_record*>(wn_alloc(sizeof(wn_record)));
  if (!rec) {
    wn_error(WN_NOMEM, F_WN_COPYW);
    return WN_NOMEM;
  }
  *rec = *wn_table[src];
  rec->below = rec->above = NO_WINDOW;
  rec->hidden = 1;
  for (wn_tile*& slot : rec->tiles) slot = nullptr;
  wn_table[h] = rec;

  for (int t = 0; t < WN_MAXTILES; ++t) {
    if (!wn_table[src]->tiles[t]) continue;
    if (wn_dupetile(src, t, h) != 0) {
      for (int u = 0; u < t; ++u) {
        if (rec->tiles[u]) release_tile(rec, u);
      }
      wn_free(rec);
      wn_table[h] = nullptr;
      wn_error(WN_NOMEM, F_WN_COPYW);
      return WN_NOMEM;
    }
  }
  return h;
}

int wn_dupetile(int src, int t, int dst) {
  const wn_tile* from = wn_table[src]->tiles[t];
  auto* copy = static_cast<wn_tile*>(wn_alloc(sizeof(wn_tile)));
  if (!copy) {
    wn_table[dst]->tiles[t] = nullptr;
    return WN_NOMEM;
  }
  *copy = *from;
  const std::size_t count = cell_count(from);
  copy->cells = new_cells(count);
  copy->cellshift = copy->cellspare = 0;
  if (!copy->cells) {
    wn_free(copy);
    wn_table[dst]->tiles[t] = nullptr;
    return WN_NOMEM;
  }
  std::memcpy(copy->cells, from->cells, count * sizeof(vs_cell));
  wn_table[dst]->tiles[t] = copy;
  return 0;
}

int wn_freetile(int w, int t) {
  wn_record* rec = wn_table[w];
  if (rec->tiles[t]->closed == 0) return WN_NOTDRAWN;
  release_tile(rec, t);
  return 0;
}

void wn_freetiles(int w) {
  wn_record* rec = wn_table[w];
  int t = rec->firsttile;
  while (t != NO_TILE && t < WN_MAXTILES && rec->tiles[t]) {
    const int next = rec->tiles[t]->next;
    rec->tiles[t]->closed = 1;
    wn_freetile(w, t);
    t = next;
  }
  // Tiles kept off the chain belong to the window as well.
  for (int u = 0; u < WN_MAXTILES; ++u) {
    if (rec->tiles[u]) release_tile(rec, u);
  }
}

int wn_delw(int w) {
  if (!wn_valid(w)) {
    wn_error(WN_BADHANDLE, F_WN_DELW);
    return WN_BADHANDLE;
  }
  if (wn_zoomed) wn_zoomw();
  wn_record* rec = wn_table[w];
  if (rec->hidden == 0) wn_hidew(w);

  if (w == wn_top && w == wn_bottom) {
    wn_top = wn_bottom = wn_active = NO_WINDOW;
  } else {
    if (w == wn_top) wn_top = rec->below;
    if (w == wn_bottom) wn_bottom = rec->above;
    if (wn_valid(rec->above)) wn_table[rec->above]->below = rec->below;
    if (wn_valid(rec->below)) wn_table[rec->below]->above = rec->above;
  }
  // A hidden window can hold the active state; its handle must not keep it.
  if (w == wn_active) wn_active = NO_WINDOW;
  wn_freetiles(w);
  wn_free(rec);
  wn_table[w] = nullptr;
  return 0;
}
