// Video services of the library: mode, page, cursor shape and position, and
// cells, one by one or in runs, through the video BIOS.
#pragma once
#include <cstdint>

struct vs_cell;

extern std::uint8_t v_curstart;    // cursor shape read at wn_init
extern std::uint8_t v_curend;
extern std::uint8_t v_curvisible;  // 1 while the application wants the cursor

int v_getmode();
int v_getpage();
int v_smode(int mode);  // 0, or -3 for a mode outside 0-15
void v_getcursor(int& col, int& row, int& start, int& end);  // 0-based position
void v_setshape(int start, int end);
void v_hideshape();
void v_restoreshape();
void cursor_off();
void cursor_on();
void v_gotoxy(int col, int row);  // 0-based
// ESC [ row ; col H at out, the numbers as %d writes them (at most
// kCursorSequenceBytes bytes): where it ends.
constexpr int kCursorSequenceBytes = 2 + 11 + 1 + 11 + 1;
char* v_cursor_sequence(char* out, int row, int col);
void v_writecell(int col, int row, std::uint8_t ch, std::uint8_t attr);  // 1-based
int v_readcell(int col, int row);  // 1-based; attribute << 8 | character
// count cells from (col, row), 1-based, on into the next rows up to the last,
// as v_writecell or v_readcell of each in turn leaves them.
void v_writecells(int col, int row, const vs_cell* cells, int count);
void v_readcells(int col, int row, vs_cell* cells, int count);
int wn_placecursor();
// Unused by the program: 43-line and 25-line EGA fonts.
void v_ega43();
void v_ega25();
