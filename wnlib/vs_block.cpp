// A virtual screen's cells and the block that holds them. The cells are
// always vsrows x vscols in a row from `cells`; the block may hold spare
// cells after them. Scrolling the whole virtual screen up by one row slides
// `cells` one row into the spare; when the spare is used up the cells move
// back to the start of the block, so a scroll costs one row on average
// however many rows the virtual screen has. The first such scroll gives the
// block a spare as large as the virtual screen.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "wnlib/wnlib.hpp"

namespace {

std::size_t area(const wn_tile* t) { return wn_area(t->vsrows, t->vscols); }

// The cells to the start of the block, the spare after them.
void to_block_start(wn_tile* t) {
  vs_cell* block = vs_block(t);
  wn_movecells(block, t->cells, area(t));
  t->cells = block;
  t->cellspare += t->cellshift;
  t->cellshift = 0;
}

// A block twice the size of the virtual screen. False, and nothing changed,
// without the memory: the scroll then moves every row, as without a spare.
bool grow(wn_tile* t) {
  if (wn_allocfails()) return false;
  const std::size_t cells = area(t);
  auto* block = static_cast<vs_cell*>(std::malloc(2 * cells * sizeof(vs_cell)));
  if (!block) return false;
  std::memcpy(block, t->cells, cells * sizeof(vs_cell));
  std::free(vs_block(t));
  t->cells = block;
  t->cellshift = 0;
  t->cellspare = cells;
  return true;
}

}  // namespace

vs_cell* vs_block(const wn_tile* tile) { return tile->cells - tile->cellshift; }

void vs_scrollup(wn_tile* t, vs_cell blank) {
  const auto row = static_cast<std::size_t>(t->vscols);
  if (t->cellspare < row) {
    if (t->cellshift > 0) {
      to_block_start(t);
    } else {
      grow(t);
    }
  }
  if (t->cellspare >= row) {
    t->cells += row;
    t->cellshift += row;
    t->cellspare -= row;
  } else {
    wn_movecells(t->cells, t->cells + row, area(t) - row);
  }
  std::fill_n(t->cells + area(t) - row, row, blank);
}
