// The frame the terminal should show, taken from the PC: the displayed page
// of video memory, the mouse pointer drawn into its cell once the mouse has
// been used, and the hardware cursor.
#pragma once
#include "platform/terminal/frame_writer.hpp"

namespace pc {

// What a terminal of terminal_rows rows shows: every row, or on a terminal
// one row short the rows that the row rule keeps (row_fit.hpp).
struct View {
  Frame frame;
  int first_row = 0;  // the screen row on the terminal's top row
};
View view_from_video(int terminal_rows);

// Every row.
Frame frame_from_video();

}  // namespace pc
