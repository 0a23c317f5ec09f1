// Helpers for the window library tests: a second pane built by hand, screen
// snapshots, and the count of blocks the library holds.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "wnlib/wnlib.hpp"

inline bool operator==(vs_cell a, vs_cell b) { return a.ch == b.ch && a.attr == b.attr; }

namespace wn_testkit {

constexpr std::uint16_t kEnter = 0x1C0D;

// Splits the last pane of window w: it keeps `rows` rows and a new tile
// below it (one separator row between) gets the rest, on its own virtual
// screen of vsrows x vscols cells. Blocks come from wn_alloc. Returns the
// new tile number.
int split_last_tile(int w, int rows, int vsrows, int vscols, const char* name = nullptr);

// The displayed page as cells.
std::vector<vs_cell> snapshot();
// Fills the whole displayed page with one cell.
void fill_screen(std::uint8_t ch, std::uint8_t attr);

// Blocks the library holds now, counted from its tables: two buffers, every
// window record, tile record and virtual screen, and the save-under.
int live_blocks();

// A virtual screen cell of window w, tile t, (col, row) from 1.
vs_cell& vcell(int w, int t, int col, int row);

}  // namespace wn_testkit
