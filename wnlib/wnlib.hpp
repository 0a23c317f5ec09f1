// The window library: every public and internal routine, by area.
#pragma once
#include <cstdint>

#include "wnlib/device/kb_services.hpp"
#include "wnlib/device/ms_services.hpp"
#include "wnlib/device/v_services.hpp"
#include "wnlib/wn_types.hpp"

// State, start-up, handles, counted memory, errors (wn_state.cpp).
int wn_init();
int wn_newhandle();
void* wn_alloc(std::size_t size);
int wn_free(void* block);
void wn_error(int code, int func);
const char* wn_errmsg(int code);    // message text of a code -1..-12, or null
const char* wn_funcname(int func);  // routine name of a function code 1..60, or null
// Valid window handle / tile number: the slot is filled.
bool wn_valid(int w);
bool wn_validtile(int w, int t);
// Tests: fail the allocation after `count` more succeed (-1: never fail), and
// put the library back to its state as loaded (frees every block it holds).
// wn_allocfails: whether the allocation about to be made is to fail so; it
// counts one that is not (wn_alloc, and a virtual screen's larger block).
void wn_failalloc_after(int count);
bool wn_allocfails();
void wn_reset_state();

// Creation and deletion (wn_create.cpp).
int wn_createw(int vsrows, int vscols, int x, int y, int viewcol, int viewrow, int height,
               int width, int suspcopy, int border, const char* name, const char* tilename);
int wn_copyw(int w);
int wn_delw(int w);
int wn_fittiles(int w, int t);
int wn_dupetile(int src, int t, int dst);
void wn_freetiles(int w);
int wn_freetile(int w, int t);

// A virtual screen's block of cells (vs_block.cpp): where it starts, and the
// whole virtual screen scrolled up by one row, the last row becoming `blank`.
vs_cell* vs_block(const wn_tile* tile);
void vs_scrollup(wn_tile* tile, vs_cell blank);

// Cell transfer by the update method in force (wn_cells.cpp). wn_putrun
// puts what count calls of wn_putcells, one cell each at col, col + 1, ...,
// would put, in one call where that is the same.
int wn_putcells(const vs_cell* src, vs_cell* target, int col, int row, int count);
void wn_putrun(const vs_cell* src, vs_cell* target, int col, int row, int count);
int wn_getcells(const vs_cell* src, int col, int row, vs_cell* dst, int count);
// True when rows of `cols` cells from (col, row) down, each put or got by
// one call, go as one call of all their cells: whole screen rows into memory
// without snow avoidance, which lie back to back.
bool wn_rowsrun(int col, int row, int cols);
// How many cells from the start of a run of count from (col, row) wn_getcells
// reads from src: what lies on the screen in memory, none by other methods.
std::size_t wn_cellsread(const vs_cell* src, int col, int row, int count);

// Composition and update (wn_compose.cpp).
void wn_freeze();
void wn_defrost(int x1, int y1, int x2, int y2);
int wn_draww(int w);
int wn_updatew(int w);
int wn_updatet(int w, int t);
void wn_recompose();
void wn_takeunder();
void wn_putunder();
void wn_dropunder();
void wn_refresh(int w, int t, int dx, int dy, int dw, int dh, int tileonly);

// Virtual screen output and coverage (vs_output.cpp, wn_coverage.cpp).
int vs_printf(int w, int t, int fg, int bg, const char* format, ...)
    __attribute__((format(printf, 5, 6)));
int vs_putc(int w, int t, int col, int row, int fg, int bg, std::uint8_t ch);
int vs_delrow(int w, int t, int x1, int y1, int x2, int y2, int count, int fg, int bg);
int vs_locatecur(int w, int t, int col, int row);
int vs_inview(int w, int t, int col, int row);
// The columns of a virtual screen row in view, [first, end); false when no
// cell of the row is.
bool vs_viewcols(int w, int t, int row, int& first, int& end);
int vs_cellstate(int w, int t, int col, int row);
wn_rect wn_framerect(int w);
int wn_covered(int w);
int wn_exposed(int w);
int wn_texposed(int w, int t);

// Frames (wn_frame.cpp).
int wn_drawframe(int w);
void wn_drawbox(int x, int y, int height, int width, int type, const std::uint8_t* set, int fg,
                int bg);
int wn_drawtileframe(int w, int t);
int wn_drawbars(int w, int t);

// Showing windows (wn_show.cpp).
int wn_openw(int w);
int wn_closew(int w);
int wn_hidew(int w);
int wn_zoomw();
int wn_swapw(int a, int b);
int wn_suspw(int w);

// Tile views (wn_view.cpp).
int wn_locatevs(int w, int t, int col, int row);
int wn_scrollvs(int w, int t, int dcol, int drow);
int wn_updatescroll(int w, int t);
int wn_togscroll(int w, int t, int barstate);
