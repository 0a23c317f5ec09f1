// A terminal one row shorter than the screen (80 x 24 for 80 x 25) shows
// all rows but one at an edge. Of the top and the bottom row, the one that
// carries less is left out: a blank row before the edge of a box (a row
// that begins and ends with line-drawing glyphs: a border, with or without
// its title) before a row of text; the row that holds the visible cursor is
// never left out. When both weigh the same, the bottom row goes.
#pragma once
#include "platform/terminal/frame_writer.hpp"

namespace pc {

// What a row at the screen's edge carries, least first.
enum class RowWeight { Blank, Border, Text, Cursor };
RowWeight row_weight(const Frame& screen, int row);

// The first row of screen that a terminal of screen.rows - 1 rows shows:
// 1 when the top row is left out, else 0.
int first_row_shown(const Frame& screen);

}  // namespace pc
