// Frames: the outline, the window name, pane separators, tile names and
// scroll bars. Every cell goes out singly to the output target.
#include <algorithm>
#include <cstring>

#include "wnlib/wnlib.hpp"

namespace {

// Border set roles.
enum : int {
  kTopLeft = 0, kTopRight, kBottomRight, kBottomLeft, kHorizontal, kVertical,
  kNameBefore, kNameAfter, kTileNameBefore, kTileNameAfter,
  kSeparator, kJunctionLeft, kJunctionRight,
};

// Scroll-bar characters.
constexpr std::uint8_t kUpArrow = 0x1E;
constexpr std::uint8_t kDownArrow = 0x1F;
constexpr std::uint8_t kRightArrow = 0x10;
constexpr std::uint8_t kLeftArrow = 0x11;
constexpr std::uint8_t kTrack = 0xB0;
constexpr std::uint8_t kThumb = 0xB2;

void put(int col, int row, std::uint8_t ch, std::uint8_t attr) {
  const vs_cell c{ch, attr};
  wn_putcells(&c, v_target, col, row, 1);
}

// A line of one cell goes out as runs: into memory one copy, by BIOS or
// ANSI still a cell at a time (wn_putrun).
void hline(int row, int from, int to, std::uint8_t ch, std::uint8_t attr) {
  constexpr int kRun = 128;
  vs_cell cells[kRun];
  std::fill_n(cells, std::clamp(to - from + 1, 0, kRun), vs_cell{ch, attr});
  for (int c = from; c <= to; c += kRun) wn_putrun(cells, v_target, c, row, std::min(kRun, to - c + 1));
}

void vline(int col, int from, int to, std::uint8_t ch, std::uint8_t attr) {
  for (int r = from; r <= to; ++r) put(col, r, ch, attr);
}

// Start column of a name of n characters in an interior of `width` columns;
// positions other than centred and right count as left.
int name_start(int x, int width, int n, int pos) {
  if (pos == 1) return x + 1 + (width - n - 2) / 2;
  if (pos == 2) return x + width - n - 1;
  return x + 1;
}

// A name in its two bracket cells on `row`.
void draw_name(const wn_record* w, const char* name, int pos, int row, int before, int after,
               std::uint8_t textattr) {
  int n = static_cast<int>(std::strlen(name));
  if (n > w->width - 2) n = w->width - 2;
  const int p = name_start(w->x, w->width, n, pos);
  put(p, row, w->borderset[before], w->attr);
  put(p + n + 1, row, w->borderset[after], w->attr);
  for (int i = 0; i < n; ++i) put(p + 1 + i, row, static_cast<std::uint8_t>(name[i]), textattr);
}

}  // namespace

void wn_drawbox(int x, int y, int height, int width, int type, const std::uint8_t* set, int fg,
                int bg) {
  if (!set) return;
  const auto a = static_cast<std::uint8_t>(((bg & 0x0F) << 4) | (fg & 0x0F));
  const int right = x + width + 1;
  const int bottom = y + height + 1;
  switch (type) {
    case 5:
      put(x, y, set[kTopLeft], a);
      put(right, y, set[kTopRight], a);
      put(x, bottom, set[kBottomLeft], a);
      put(right, bottom, set[kBottomRight], a);
      vline(x, y + 1, y + height, set[kVertical], a);
      vline(right, y + 1, y + height, set[kVertical], a);
      hline(y, x + 1, x + width, set[kHorizontal], a);
      hline(bottom, x + 1, x + width, set[kHorizontal], a);
      break;
    case 1:
      put(x, y, set[kTopLeft], a);
      vline(x, y + 1, y + height - 1, set[kVertical], a);
      hline(y, x + 1, x + width - 1, set[kHorizontal], a);
      break;
    case 2:
      put(right, y, set[kTopRight], a);
      vline(right, y + 1, y + height - 1, set[kVertical], a);
      hline(y, x + 2, x + width, set[kHorizontal], a);
      break;
    case 3:
      put(x, bottom, set[kBottomLeft], a);
      vline(x, y + 2, y + height, set[kVertical], a);
      hline(bottom, x + 1, x + width - 1, set[kHorizontal], a);
      break;
    case 4:
      put(right, bottom, set[kBottomRight], a);
      vline(right, y + 2, y + height, set[kVertical], a);
      hline(bottom, x + 2, x + width, set[kHorizontal], a);
      break;
    default:
      break;
  }
}

int wn_drawframe(int w) {
  const wn_record* rec = wn_table[w];
  if (rec->border == 0) return WN_NOTDRAWN;
  wn_drawbox(rec->x, rec->y, rec->height, rec->width, rec->border, rec->borderset,
             rec->attr & 0x0F, rec->attr >> 4);
  if (rec->name && rec->borderset && rec->width > 3 && rec->border != 3 && rec->border != 4) {
    draw_name(rec, rec->name, rec->namepos, rec->y, kNameBefore, kNameAfter, rec->attr);
  }
  for (int t = rec->firsttile; t != NO_TILE && t < WN_MAXTILES && rec->tiles[t];
       t = rec->tiles[t]->next) {
    wn_drawtileframe(w, t);
  }
  return 0;
}

int wn_drawtileframe(int w, int t) {
  const wn_record* rec = wn_table[w];
  const wn_tile* tile = rec->tiles[t];
  const std::uint8_t* set = rec->borderset;
  const int type = rec->border;
  const int sy = rec->y + tile->top + tile->height + 1;
  const bool last = t == rec->lasttile;
  if (!set) return 0;

  if (!last) {
    if (type != 2 && type != 4) put(rec->x, sy, set[kJunctionLeft], rec->attr);
    if (type != 1 && type != 3) put(rec->x + rec->width + 1, sy, set[kJunctionRight], rec->attr);
    int from = rec->x + 1, to = rec->x + rec->width;
    if (type == 1 || type == 3) to = rec->x + rec->width - 1;
    if (type == 2 || type == 4) from = rec->x + 2;
    hline(sy, from, to, set[kSeparator], rec->attr);
  }
  if (tile->name && rec->width > 2 && !(last && (type == 1 || type == 2))) {
    draw_name(rec, tile->name, tile->namepos, sy, kTileNameBefore, kTileNameAfter,
              tile->nameattr);
  }
  wn_drawbars(w, t);
  return 0;
}

int wn_drawbars(int w, int t) {
  const wn_record* rec = wn_table[w];
  const wn_tile* tile = rec->tiles[t];
  if (rec->border != 5 || tile->barkind == 0) return 0;
  const int ty = rec->y + tile->top + 1;
  const int h = tile->height;
  const int sy = rec->y + tile->top + tile->height + 1;
  const int right = rec->x + rec->width + 1;
  const int width = rec->width;

  if (tile->barkind != 1 && h > 1) {
    put(right, ty + h - 1, kDownArrow, rec->attr);
    put(right, ty, kUpArrow, rec->attr);
  }
  if (tile->barkind != 2 && width > 1) {
    put(rec->x + width, sy, kRightArrow, rec->attr);
    put(rec->x + 1, sy, kLeftArrow, rec->attr);
  }
  if (h > 2 && tile->barstate != 0 && tile->barstate != 1) {
    vline(right, ty + 1, ty + h - 2, kTrack, tile->nameattr);
    const int thumb = static_cast<int>(tile->vfrac * (h - 3) + (ty + 1));
    put(right, thumb, kThumb, tile->nameattr);
  }
  if (width > 2 && tile->barstate != 0 && tile->barstate != 2 && !tile->name) {
    hline(sy, rec->x + 2, rec->x + width - 1, kTrack, tile->nameattr);
    const int thumb = static_cast<int>(tile->hfrac * (width - 3) + (rec->x + 2));
    put(thumb, sy, kThumb, tile->nameattr);
  }
  return 0;
}
