#include "wn_testkit.hpp"

#include <cstring>

#include "platform/pc/video.hpp"

namespace wn_testkit {

int split_last_tile(int w, int rows, int vsrows, int vscols, const char* name) {
  wn_record* rec = wn_table[w];
  const int upper = rec->lasttile;
  wn_tile* above = rec->tiles[upper];
  int slot = 0;
  while (rec->tiles[slot]) ++slot;

  auto* tile = static_cast<wn_tile*>(wn_alloc(sizeof(wn_tile)));
  std::memset(tile, 0, sizeof *tile);
  const std::size_t count = static_cast<std::size_t>(vsrows) * vscols;
  tile->cells = static_cast<vs_cell*>(wn_alloc(count * sizeof(vs_cell)));
  for (std::size_t i = 0; i < count; ++i) tile->cells[i] = {0, 0x0F};

  const int total = above->height;
  above->height = rows;
  tile->name = name;
  tile->next = NO_TILE;
  tile->prev = static_cast<std::uint8_t>(upper);
  tile->barkind = tile->barstate = wn_defbars;
  tile->nameattr = wn_tileattr;
  tile->height = total - rows - 1;
  tile->vsrows = vsrows;
  tile->vscols = vscols;
  tile->curcol = tile->currow = 1;
  tile->viewcol = tile->viewrow = 1;
  tile->top = above->top + above->height + 1;
  tile->namepos = 1;
  above->next = static_cast<std::uint8_t>(slot);
  rec->tiles[slot] = tile;
  rec->lasttile = static_cast<std::uint8_t>(slot);
  return slot;
}

std::vector<vs_cell> snapshot() {
  const auto d = pc::video::displayed();
  std::vector<vs_cell> cells(d.size() / 2);
  std::memcpy(cells.data(), d.data(), d.size());
  return cells;
}

void fill_screen(std::uint8_t ch, std::uint8_t attr) {
  auto d = pc::video::displayed();
  for (std::size_t i = 0; i + 1 < d.size(); i += 2) {
    d[i] = ch;
    d[i + 1] = attr;
  }
}

int live_blocks() {
  int n = (wn_compbuf ? 1 : 0) + (wn_background ? 1 : 0) + (wn_saveunder ? 2 : 0);
  for (int h = 0; h < WN_MAXWINDOWS; ++h) {
    if (!wn_table[h]) continue;
    ++n;
    for (const wn_tile* t : wn_table[h]->tiles) n += t ? 2 : 0;
  }
  return n;
}

vs_cell& vcell(int w, int t, int col, int row) {
  wn_tile* tile = wn_table[w]->tiles[t];
  return tile->cells[static_cast<std::size_t>(row - 1) * tile->vscols + (col - 1)];
}

}  // namespace wn_testkit
