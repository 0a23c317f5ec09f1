// Where a cell, a window or a pane shows: the view rule and the coverage
// tests against the windows above.
#include "wnlib/wnlib.hpp"

namespace {

bool rect_inside(const wn_rect& a, const wn_rect& b) {
  return a.x1 >= b.x1 && a.y1 >= b.y1 && a.x2 <= b.x2 && a.y2 <= b.y2;
}

bool rect_apart(const wn_rect& a, const wn_rect& b) {
  return b.y2 < a.y1 || b.y1 > a.y2 || b.x1 > a.x2 || b.x2 < a.x1;
}

bool point_in(int x, int y, const wn_rect& r) {
  return x >= r.x1 && x <= r.x2 && y >= r.y1 && y <= r.y2;
}

int frame_offset(const wn_record* w) { return w->border != 0 ? 1 : 0; }

wn_rect pane_rect(int w, int t) {
  const wn_record* r = wn_table[w];
  const wn_tile* tile = r->tiles[t];
  return {r->x, r->y + tile->top, r->x + r->width + 1, r->y + tile->top + tile->height + 1};
}

// The shown, non-active windows above w, in stacking order.
template <typename F>
bool any_other_above(int w, F&& pred) {
  for (int h = wn_table[w]->above; h != NO_WINDOW && wn_valid(h); h = wn_table[h]->above) {
    if (wn_table[h]->hidden == 0 && h != wn_active && pred(h)) return true;
  }
  return false;
}

}  // namespace

wn_rect wn_framerect(int w) {
  const wn_record* r = wn_table[w];
  return {r->x, r->y, r->x + r->width + 1, r->y + r->height + 1};
}

bool vs_viewcols(int w, int t, int row, int& first, int& end) {
  const wn_record* r = wn_table[w];
  const wn_tile* tile = r->tiles[t];
  if (tile->closed) return false;
  const int b = frame_offset(r);
  const int f = (b == 0 && t == r->firsttile) ? 1 : 0;
  if (row < tile->viewrow || row >= tile->viewrow + tile->height + (1 - b) + f) return false;
  first = tile->viewcol;
  end = tile->viewcol + r->width + 2 * (1 - b);
  return true;
}

int vs_inview(int w, int t, int col, int row) {
  int first, end;
  return vs_viewcols(w, t, row, first, end) && col >= first && col < end;
}

int vs_cellstate(int w, int t, int col, int row) {
  if (!vs_inview(w, t, col, row)) return 0;
  if (w == wn_active) return 1;
  if (wn_zoomed) return 0;
  const wn_record* r = wn_table[w];
  const wn_tile* tile = r->tiles[t];
  const int b = frame_offset(r);
  const int e = (b == 0 && t != r->firsttile) ? 1 : 0;
  const int sx = r->x + b + (col - tile->viewcol);
  const int sy = r->y + tile->top + b + e + (row - tile->viewrow);
  if (any_other_above(w, [&](int h) { return point_in(sx, sy, wn_framerect(h)); })) return 0;
  if (wn_valid(wn_active) && point_in(sx, sy, wn_framerect(wn_active))) return 2;
  return 1;
}

int wn_covered(int w) {
  if (w == wn_active) return 0;
  if (wn_zoomed) return 1;
  const wn_rect r = wn_framerect(w);
  if (any_other_above(w, [&](int h) { return rect_inside(r, wn_framerect(h)); })) return 1;
  if (wn_valid(wn_active) && rect_inside(r, wn_framerect(wn_active))) return 2;
  return 0;
}

int wn_exposed(int w) {
  if (w == wn_active) return 1;
  if (wn_zoomed) return 0;
  const wn_rect r = wn_framerect(w);
  if (any_other_above(w, [&](int h) { return !rect_apart(r, wn_framerect(h)); })) return 0;
  if (wn_valid(wn_active) && !rect_apart(r, wn_framerect(wn_active))) return 0;
  return 1;
}

int wn_texposed(int w, int t) {
  const wn_record* r = wn_table[w];
  if (w == wn_active && !r->tiles[t]->closed) return 1;
  if (w != wn_active && wn_zoomed) return 0;
  const wn_rect p = pane_rect(w, t);
  if (any_other_above(w, [&](int h) { return !rect_apart(p, wn_framerect(h)); })) return 0;
  if (wn_valid(wn_active) && !rect_apart(p, wn_framerect(wn_active))) return 0;
  return 1;
}
