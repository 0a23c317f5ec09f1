// Showing windows: the stacking list, the active window, open, close, hide,
// zoom, swap and suspension.
#include <algorithm>
#include <iterator>
#include <utility>

#include "wnlib/wnlib.hpp"

namespace {

wn_record* rec_of(int w) { return wn_table[w]; }

wn_rect join(const wn_rect& a, const wn_rect& b) {
  return {std::min(a.x1, b.x1), std::min(a.y1, b.y1), std::max(a.x2, b.x2),
          std::max(a.y2, b.y2)};
}

void repaint(const wn_rect& r) {
  wn_freeze();
  wn_recompose();
  wn_defrost(r.x1, r.y1, r.x2, r.y2);
}

bool listed(int w) {
  const wn_record* r = rec_of(w);
  return r->below != NO_WINDOW || r->above != NO_WINDOW || w == wn_bottom || w == wn_top;
}

// Link a window's neighbours to each other, moving the ends of the list.
void unlink(int w) {
  wn_record* r = rec_of(w);
  if (w == wn_top) wn_top = r->below;
  if (w == wn_bottom) wn_bottom = r->above;
  if (wn_valid(r->above)) rec_of(r->above)->below = r->below;
  if (wn_valid(r->below)) rec_of(r->below)->above = r->above;
  r->below = r->above = NO_WINDOW;
}

// The window whose tiles are those saved at the zoom: the active one, unless
// the program changed the active window meanwhile.
int zoomed_window() {
  auto same = [](int w) {
    return std::equal(std::begin(wn_table[w]->tiles), std::end(wn_table[w]->tiles),
                      std::begin(wn_zoomsave_window.tiles));
  };
  if (same(wn_active)) return wn_active;
  for (int w = 0; w < WN_MAXWINDOWS; ++w) {
    if (wn_table[w] && same(w)) return w;
  }
  return NO_WINDOW;
}

// Every field comes back; a window that is no longer the active one keeps
// its present place in the list, so the list stays whole. The last tile's
// cells stay where they are now: scrolling while zoomed may have moved them
// inside their block.
void unzoom() {
  wn_zoomed = 0;
  const int w = zoomed_window();
  if (w == NO_WINDOW) return;
  wn_record* r = rec_of(w);
  const int below = r->below, above = r->above, hidden = r->hidden;
  *r = wn_zoomsave_window;
  if (w != wn_active) {
    r->below = below;
    r->above = above;
    r->hidden = hidden;
  }
  if (wn_tile* last = r->tiles[r->lasttile]) {
    vs_cell* const cells = last->cells;
    const std::size_t shift = last->cellshift, spare = last->cellspare;
    *last = wn_zoomsave_tile;
    last->cells = cells;
    last->cellshift = shift;
    last->cellspare = spare;
  }
}

void swap_role(int& role, int a, int b) {
  if (role == a) role = b;
  else if (role == b) role = a;
}

}  // namespace

int wn_openw(int h) {
  if (!wn_valid(h)) {
    wn_error(WN_BADHANDLE, F_WN_OPENW);
    return WN_BADHANDLE;
  }
  if (rec_of(h)->suspcopy != 0) {
    wn_suspw(h);
    if (!wn_valid(h)) {  // it named itself as its copy and is gone
      wn_error(WN_BADHANDLE, F_WN_OPENW);
      return WN_BADHANDLE;
    }
  }
  wn_record* r = rec_of(h);
  if (r->hidden == 0 && h == wn_active) return 0;

  if (listed(h)) {
    if (h == wn_bottom && h == wn_top) {
      wn_active = wn_bottom = wn_top = NO_WINDOW;
      r->below = r->above = NO_WINDOW;
    } else {
      unlink(h);
    }
  }
  if (wn_bottom == NO_WINDOW) {
    wn_bottom = h;
  } else {
    rec_of(wn_top)->above = h;
    r->below = wn_top;
  }

  if (wn_valid(wn_active)) {
    const int prev = wn_active;
    wn_record* p = rec_of(prev);
    p->attr = wn_inactattr;
    wn_active = NO_WINDOW;
    if (prev != wn_top) {
      wn_refresh(prev, 0, 0, 0, 0, 0, 0);
    } else {
      if (p->border != 0) wn_draww(prev);
      if (wn_saveunder) wn_dropunder();
    }
  }

  wn_top = h;
  wn_active = h;
  r->attr = wn_actattr;
  if (r->hidden == 0) {
    repaint(wn_framerect(h));
  } else {
    r->hidden = 0;
    wn_takeunder();
    wn_draww(h);
  }
  return 0;
}

int wn_closew(int h) {
  if (!wn_valid(h)) {
    wn_error(WN_BADHANDLE, F_WN_CLOSEW);
    return WN_BADHANDLE;
  }
  if (rec_of(h)->hidden) return 0;
  wn_hidew(h);
  wn_record* r = rec_of(h);
  if (h == wn_bottom && h == wn_top) {
    wn_putunder();
    wn_top = wn_bottom = wn_active = NO_WINDOW;
    r->below = r->above = NO_WINDOW;
  } else {
    unlink(h);
  }
  return 0;
}

int wn_hidew(int h) {
  if (!wn_valid(h)) {
    wn_error(WN_BADHANDLE, F_WN_HIDEW);
    return WN_BADHANDLE;
  }
  wn_record* r = rec_of(h);
  if (r->hidden) {
    r->hidden = 0;
    r->attr = wn_inactattr;
  } else {
    r->hidden = 1;
  }
  wn_rect area = wn_framerect(h);
  if (r->hidden && wn_bottom != wn_top && h == wn_active) {
    wn_active = (h != wn_top) ? wn_top : r->below;
    if (wn_valid(wn_active)) {
      area = join(area, wn_framerect(wn_active));
      rec_of(wn_active)->attr = wn_actattr;
    }
  }
  repaint(area);
  return 0;
}

int wn_zoomw() {
  if (!wn_valid(wn_active)) {
    wn_error(WN_NOACTWIN, F_WN_ZOOMW);
    return WN_NOACTWIN;
  }
  wn_record* r = rec_of(wn_active);
  if (!r->tiles[r->acttile]) {
    wn_error(WN_NOACTTILE, F_WN_ZOOMW);
    return WN_NOACTTILE;
  }
  if (wn_zoomed == 0) {
    wn_zoomed = 1;
    wn_tile* last = r->tiles[r->lasttile];
    wn_zoomsave_window = *r;
    wn_zoomsave_tile = *last;
    r->x = 1;
    r->y = 1;
    r->width = v_cols - 2;
    r->height = v_rows - 2;
    last->height = v_rows - last->top - 2;
    wn_fittiles(wn_active, r->lasttile);
  } else {
    unzoom();
  }
  repaint({1, 1, v_cols, v_rows});
  return 0;
}

int wn_swapw(int a, int b) {
  if (!wn_valid(a) || !wn_valid(b)) {
    wn_error(WN_BADHANDLE, F_WN_SWAPW);
    return WN_BADHANDLE;
  }
  const wn_rect area = join(wn_framerect(a), wn_framerect(b));
  wn_record* ra = rec_of(a);
  wn_record* rb = rec_of(b);
  // The neighbours as they were; for adjacent windows the links written
  // here are then exchanged into place.
  const int a_below = ra->below, b_below = rb->below, a_above = ra->above, b_above = rb->above;
  if (wn_valid(a_below)) rec_of(a_below)->above = b;
  if (wn_valid(b_below)) rec_of(b_below)->above = a;
  if (wn_valid(a_above)) rec_of(a_above)->below = b;
  if (wn_valid(b_above)) rec_of(b_above)->below = a;
  std::swap(ra->below, rb->below);
  std::swap(ra->above, rb->above);
  std::swap(ra->hidden, rb->hidden);
  swap_role(wn_active, a, b);
  swap_role(wn_bottom, a, b);
  swap_role(wn_top, a, b);
  repaint(area);
  return 0;
}

int wn_suspw(int h) {
  if (!wn_valid(h)) {
    wn_error(WN_BADHANDLE, F_WN_SUSPW);
    return WN_BADHANDLE;
  }
  wn_record* r = rec_of(h);
  if (r->suspcopy != 0) {
    const int c = r->suspcopy;
    wn_swapw(h, c);
    wn_delw(c);
    if (wn_valid(h)) rec_of(h)->suspcopy = 0;
    return 0;
  }
  int c = wn_copyw(h);
  if (c == 0) {
    // Handle 0 cannot serve as the link.
    c = wn_copyw(h);
    wn_delw(0);
  }
  if (c < 0) return c;
  rec_of(h)->suspcopy = c;
  wn_swapw(h, c);
  return 0;
}
