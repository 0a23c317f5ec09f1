// The window library's records, handles, global state and settings.
//
// A window is a framed rectangle made of up to ten panes (tiles) stacked top
// to bottom; each tile is a movable view of its own virtual screen of cells.
// Coordinates of the library count from 1.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

// Handles and numbers.
constexpr int NO_WINDOW = 256;  // no window; wn_table[256] is never filled
constexpr int NO_TILE = 10;     // no tile in tile links
constexpr int WN_MAXWINDOWS = 256;
constexpr int WN_MAXTILES = 10;

// One cell: code page 437 character, then the PC attribute.
struct vs_cell {
  std::uint8_t ch;
  std::uint8_t attr;
};
static_assert(sizeof(vs_cell) == 2);

// One pane of a window. Geometry is kept in int: the documented 16-bit fields
// are widened so that a long message keeps every row.
struct wn_tile {
  vs_cell* cells;           // the virtual screen, vsrows x vscols cells, contiguous
  std::size_t cellshift;    // cells of its block before `cells` (vs_block.cpp)
  std::size_t cellspare;    // cells of its block after the virtual screen
  const char* name;         // tile name, caller-owned, or null
  std::uint8_t next;        // pane below, or NO_TILE
  std::uint8_t prev;        // pane above, or NO_TILE
  std::uint8_t barkind;     // scroll-bar arrows: 0 none, 1 horiz, 2 vert, 3 both
  std::uint8_t barstate;    // tracks and thumbs shown, same coding
  std::uint8_t suspcopy;    // suspension copy tile; 0 = not suspended
  std::uint8_t nameattr;    // tile name and track attribute
  int closed;               // 1 = closed (kept, not shown)
  int height;               // pane rows
  int vsrows;               // virtual screen rows
  int vscols;               // virtual screen columns
  int curcol;               // virtual cursor, from 1
  int currow;
  int viewcol;              // virtual cell shown at the pane's top-left
  int viewrow;
  int top;                  // offset of the pane inside the window interior
  double vfrac;             // scroll positions 0.0 .. 1.0
  double hfrac;
  std::uint8_t namepos;     // 0 left, 1 centred, 2 right
};

// One window.
struct wn_record {
  int x;                    // left frame column
  int y;                    // top frame row
  int suspcopy;             // handle of the suspension copy; 0 = none
  int hidden;               // 1 = not on the screen
  int border;               // 0 none, 1-4 partial, 5 full box
  int below;                // stacking list links, or NO_WINDOW
  int above;
  std::uint8_t firsttile;
  std::uint8_t lasttile;
  std::uint8_t acttile;
  int width;                // interior columns
  int height;               // interior rows
  std::uint8_t attr;        // frame attribute in use
  const std::uint8_t* borderset;  // 13 frame characters
  const char* name;         // window name, caller-owned, or null
  wn_tile* tiles[WN_MAXTILES];
  std::uint8_t namepos;
};

// The area under the active window, kept to put back when it goes.
struct wn_saverec {
  int x, y;
  int rows, cols;
  vs_cell* cells;
};

// Cells in rows x cols, and the index of the cell (col, row), counted from 1,
// in a buffer of rows `cols` cells wide.
constexpr std::size_t wn_area(int rows, int cols) {
  return static_cast<std::size_t>(rows) * static_cast<std::size_t>(cols);
}
constexpr std::size_t wn_cellindex(int col, int row, int cols) {
  return wn_area(row - 1, cols) + static_cast<std::size_t>(col - 1);
}

// count cells of `fill`: one written, then copied over the rest in doubling
// runs.
inline void wn_fillcells(vs_cell* cells, std::size_t count, vs_cell fill) {
  if (count == 0) return;
  cells[0] = fill;
  for (std::size_t done = 1; done < count; done *= 2) {
    std::memcpy(cells + done, cells, std::min(done, count - done) * sizeof *cells);
  }
}

// count cells from `from` to `to`, as memmove leaves them. Under the
// sanitizers memmove copies a byte at a time and memcpy does not: ranges
// apart go in one memcpy, ranges a row or more apart in memcpy steps of
// that distance (each step's source not yet written over).
inline void wn_movecells(vs_cell* to, const vs_cell* from, std::size_t count) {
  constexpr std::size_t kMinStep = 16;
  if (to == from || count == 0) return;
  // The buffers may be different blocks: their distance in addresses.
  const auto t = reinterpret_cast<std::uintptr_t>(to), f = reinterpret_cast<std::uintptr_t>(from);
  const std::size_t dist = (t < f ? f - t : t - f) / sizeof *to;
  if (dist >= count) {
    std::memcpy(to, from, count * sizeof *to);
  } else if (dist < kMinStep) {
    std::memmove(to, from, count * sizeof *to);
  } else if (t < f) {
    for (std::size_t done = 0; done < count; done += dist) {
      std::memcpy(to + done, from + done, std::min(dist, count - done) * sizeof *to);
    }
  } else {
    for (std::size_t left = count; left > 0;) {
      const std::size_t k = std::min(dist, left);
      left -= k;
      std::memcpy(to + left, from + left, k * sizeof *to);
    }
  }
}

// Frame and pane rectangles, inclusive, screen coordinates from 1.
struct wn_rect {
  int x1, y1, x2, y2;
};

// Screen update methods (v_method): how cells reach the screen.
enum : std::uint8_t {
  V_MEMORY = 1,  // direct writes into video memory
  V_BIOS = 2,    // the BIOS cell writer and reader
  V_ANSI = 3,    // ANSI escape sequences on standard output
};

// Global state.
extern wn_record* wn_table[WN_MAXWINDOWS + 1];
extern int wn_active;
extern int wn_bottom;
extern int wn_top;
extern int v_cols;
extern int v_rows;
extern int wn_frozen;
extern int wn_zoomed;
extern int wn_allocs;
extern wn_saverec* wn_saveunder;
extern vs_cell* v_screen;
extern vs_cell* v_target;
extern vs_cell* wn_compbuf;
extern vs_cell* wn_background;
extern const std::uint8_t* wn_defborder;
extern std::uint8_t v_page;
// While a window is zoomed: its record and its last tile's record as they were.
extern wn_record wn_zoomsave_window;
extern wn_tile wn_zoomsave_tile;

// Settings a program may change before wn_init.
extern std::uint8_t wn_actattr;
extern std::uint8_t wn_inactattr;
extern std::uint8_t wn_tileattr;
extern std::uint8_t wn_errmsgs;
extern std::uint8_t v_method;   // one of the update methods below
extern std::uint8_t wn_defbars;
extern std::uint8_t v_egarows;
extern std::uint8_t v_snow;
extern int v_snowchunk;

// The five built-in border sets of 13 characters.
extern const std::uint8_t wn_borders[5][13];

// Error codes.
enum : int {
  WN_BADHANDLE = -1,
  WN_BADTILE = -2,
  WN_BADPARAM = -3,
  WN_NULLPTR = -4,
  WN_NOTDMA = -5,
  WN_NOACTWIN = -6,
  WN_NOACTTILE = -7,
  WN_NOMEM = -8,
  WN_LASTTILE = -9,
  WN_MAXWIN = -10,
  WN_MAXTILE = -11,
  WN_NOSPLIT = -12,
  WN_NOTDRAWN = -100,   // hidden window or closed tile: nothing drawn
  WN_ADJUSTED = -101,   // the view was moved to a limit
};

// Function codes for wn_error (index into the name list, from 1).
enum : int {
  F_WN_DELT = 1, F_WN_ACTT, F_WN_UPDATEW, F_WN_UPDATET, F_WN_CLOSET, F_WN_OPENW, F_WN_FLYBOX,
  F_WN_DELW, F_WN_FREEZE, F_WN_DEFROST, F_WN_INIT, F_WN_SUSPW, F_WN_ACTW, F_WN_REDRAW,
  F_WN_DRAWW, F_WN_MOVEW, F_WN_LOCATEW, F_WN_ZOOMW, F_WN_CREATEW, F_WN_CREATET, F_WN_SUSPT,
  F_WN_OPENT, F_WN_SCROLLVS, F_WN_SIZET, F_WN_NAMEW, F_WN_NAMET, F_WN_CHGBORD, F_WN_CLOSEW,
  F_WN_HIDEW, F_WN_SWAPT, F_WN_TOGBORDER, F_WN_RESTORESCR, F_WN_SAVESCR, F_WN_LOCATEVS,
  F_WN_MOVERNG, F_WN_CHGBORDRNG, F_WN_SIZERNG, F_WN_CHGCOLOR, F_WN_CHGCOLORRNG,
  F_WN_TOGBORDRNG, F_VS_INSROW, F_VS_DELCOLUMN, F_VS_INSCOLUMN, F_VS_DELROW, F_VS_FILLCHAR,
  F_VS_PUTS, F_VS_LOCATECUR, F_VS_PRINTF, F_VS_PUTC, F_VS_GETS, F_VS_FILLATTR, F_V_SMODE,
  F_WN_TOGSCROLL, F_WN_TOGSCROLLRNG, F_WN_EDLIN, F_WN_COPYW, F_WN_COPYT, F_WN_SWAPW,
  F_WN_OPENRELT, F_WN_OPENABST,
};
