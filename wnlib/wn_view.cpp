// Tile views: moving a pane's view of its virtual screen, and the scroll
// positions and tracks that follow it.
#include "wnlib/wnlib.hpp"

namespace {

// 0, or the reported code of a bad window or tile.
int check(int w, int t, int func) {
  const int code = !wn_valid(w) ? WN_BADHANDLE : !wn_validtile(w, t) ? WN_BADTILE : 0;
  if (code) wn_error(code, func);
  return code;
}

// Fit, redraw the pane, and tell whether the view had to be adjusted.
int settle(int w, int t) {
  const int changed = wn_fittiles(w, t);
  wn_refresh(w, t, 0, 0, 0, 0, 1);
  return changed ? WN_ADJUSTED : 0;
}

double fraction(int at, int span) {
  if (span < 1) return 0.0;
  const double f = static_cast<double>(at) / static_cast<double>(span);
  return f > 1.0 ? 1.0 : f;
}

}  // namespace

int wn_locatevs(int w, int t, int col, int row) {
  if (const int bad = check(w, t, F_WN_LOCATEVS)) return bad;
  wn_tile* tile = wn_table[w]->tiles[t];
  tile->viewcol = col;
  tile->viewrow = row;
  return settle(w, t);
}

int wn_scrollvs(int w, int t, int dcol, int drow) {
  if (const int bad = check(w, t, F_WN_SCROLLVS)) return bad;
  wn_tile* tile = wn_table[w]->tiles[t];
  tile->viewcol += dcol;
  tile->viewrow += drow;
  return settle(w, t);
}

int wn_updatescroll(int w, int t) {
  if (!wn_validtile(w, t)) {
    wn_togscroll(w, t, 0);  // reports the bad window or tile
    return 0;
  }
  const wn_record* rec = wn_table[w];
  wn_tile* tile = rec->tiles[t];
  tile->hfrac = fraction(tile->viewcol - 1, tile->vscols - rec->width);
  tile->vfrac = fraction(tile->viewrow - 1, tile->vsrows - tile->height);
  wn_togscroll(w, t, tile->barstate);
  return 0;
}

int wn_togscroll(int w, int t, int barstate) {
  if (const int bad = check(w, t, F_WN_TOGSCROLL)) return bad;
  if (wn_zoomed) wn_zoomw();
  wn_table[w]->tiles[t]->barstate = static_cast<std::uint8_t>(barstate);
  if (w == wn_active && wn_table[w]->hidden == 0) {
    wn_drawbars(w, t);
  } else {
    wn_refresh(w, t, 0, 0, 0, 0, 0);
  }
  return 0;
}
