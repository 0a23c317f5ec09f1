// Library state: the handle table, settings, start-up, handles, the counted
// allocator and the error reporter.
#include <cstdlib>
#include <cstring>

#include "platform/pc/console.hpp"
#include "platform/pc/video.hpp"
#include "wnlib/wn_defaults.hpp"
#include "wnlib/wnlib.hpp"

wn_record* wn_table[WN_MAXWINDOWS + 1];
int wn_active = wn_defaults.active;
int wn_bottom = wn_defaults.bottom;
int wn_top = wn_defaults.top;
int v_cols = wn_defaults.cols;
int v_rows = wn_defaults.rows;
int wn_frozen = wn_defaults.frozen;
int wn_zoomed = wn_defaults.zoomed;
int wn_allocs = wn_defaults.allocs;
wn_saverec* wn_saveunder = nullptr;
vs_cell* v_screen = nullptr;
vs_cell* v_target = nullptr;
vs_cell* wn_compbuf = nullptr;
vs_cell* wn_background = nullptr;
const std::uint8_t* wn_defborder = nullptr;
std::uint8_t v_page = wn_defaults.page;
wn_record wn_zoomsave_window{};
wn_tile wn_zoomsave_tile{};

std::uint8_t wn_actattr = wn_defaults.actattr;
std::uint8_t wn_inactattr = wn_defaults.inactattr;
std::uint8_t wn_tileattr = wn_defaults.tileattr;
std::uint8_t wn_errmsgs = wn_defaults.errmsgs;
std::uint8_t v_method = wn_defaults.method;
std::uint8_t wn_defbars = wn_defaults.defbars;
std::uint8_t v_egarows = wn_defaults.egarows;
std::uint8_t v_snow = wn_defaults.snow;
int v_snowchunk = wn_defaults.snowchunk;

const std::uint8_t wn_borders[5][13] = {
    {0xC9, 0xBB, 0xBC, 0xC8, 0xCD, 0xBA, 0x20, 0x20, 0x20, 0x20, 0xCD, 0xCC, 0xB9},
    {0xDA, 0xBF, 0xD9, 0xC0, 0xC4, 0xB3, 0x20, 0x20, 0x20, 0x20, 0xC4, 0xC3, 0xB4},
    {0xC9, 0xBB, 0xBC, 0xC8, 0xCD, 0xBA, 0x20, 0x20, 0x20, 0x20, 0xC4, 0xC7, 0xB6},
    {0xD6, 0xB7, 0xBD, 0xD3, 0xC4, 0xBA, 0x20, 0x20, 0x20, 0x20, 0xC4, 0xC7, 0xB6},
    {0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0xB1, 0x20, 0x20, 0x20, 0x20, 0xB1, 0xB1, 0xB1},
};

namespace {

constexpr const char* kMessages[12] = {
    "Passed bad window handle to",
    "Passed bad tile handle to",
    "Passed bad parameters to",
    "Passed NULL pointer to",
    "Function available only if screen frozen and or screen update method is DMA",
    "No active window to operate on in",
    "No active tile to operate on in",
    "Out of memory in",
    "Can't close last tile in a window in",
    "Exceeded maximum number of allowable windows in",
    "Exceeded maximum number of allowable tiles in",
    "Not enough space in active tile to split in",
};

constexpr const char* kFunctions[60] = {
    "wn_delt",        "wn_actt",         "wn_updatew",     "wn_updatet",      "wn_closet",
    "wn_openw",       "wn_flybox",       "wn_delw",        "wn_freeze",       "wn_defrost",
    "wn_init",        "wn_suspw",        "wn_actw",        "wn_redraw",       "wn_draww",
    "wn_movew",       "wn_locatew",      "wn_zoomw",       "wn_createw",      "wn_createt",
    "wn_suspt",       "wn_opent",        "wn_scrollvs",    "wn_sizet",        "wn_namew",
    "wn_namet",       "wn_chgbord",      "wn_closew",      "wn_hidew",        "wn_swapt",
    "wn_togborder",   "wn_restorescr",   "wn_savescr",     "wn_locatevs",     "wn_moverng",
    "wn_chgbordrng",  "wn_sizerng",      "wn_chgcolor",    "wn_chgcolorrng",  "wn_togbordrng",
    "vs_insrow",      "vs_delcolumn",    "vs_inscolumn",   "vs_delrow",       "vs_fillchar",
    "vs_puts",        "vs_locatecur",    "vs_printf",      "vs_putc",         "vs_gets",
    "vs_fillattr",    "v_smode",         "wn_togscroll",   "wn_togscrollrng", "wn_edlin",
    "wn_copyw",       "wn_copyt",        "wn_swapw",       "wn_openrelt",     "wn_openabst",
};

int allocs_until_failure = -1;

void wait_for_key() { pc::console::getch(); }

}  // namespace

const char* wn_errmsg(int code) {
  return (code <= -1 && code >= -12) ? kMessages[-code - 1] : nullptr;
}

const char* wn_funcname(int func) {
  return (func >= 1 && func <= 60) ? kFunctions[func - 1] : nullptr;
}

bool wn_valid(int w) { return w >= 0 && w < WN_MAXWINDOWS && wn_table[w] != nullptr; }

bool wn_validtile(int w, int t) {
  return wn_valid(w) && t >= 0 && t < WN_MAXTILES && wn_table[w]->tiles[t] != nullptr;
}

int wn_init() {
  wn_defborder = wn_borders[0];
  std::memset(wn_table, 0, sizeof wn_table);

  int mode = v_getmode();
  v_page = static_cast<std::uint8_t>(v_getpage());
  int col, row, start, end;
  v_getcursor(col, row, start, end);
  v_curstart = static_cast<std::uint8_t>(start);
  v_curend = static_cast<std::uint8_t>(end);
  wn_background = nullptr;

  if (mode != 0 && mode != 1 && mode != 2 && mode != 3 && mode != 7) {
    v_smode(3);
    mode = 3;
  }
  if (mode == 0 || mode == 1) {
    v_cols = 40;
    v_rows = 25;
  } else {
    v_cols = 80;
    v_rows = v_egarows != 0 ? v_egarows : 25;
  }
  const std::size_t cells = wn_area(v_rows, v_cols);
  // The library writes no cell of video memory past its page's last.
  if (mode == 7) {
    v_screen = reinterpret_cast<vs_cell*>(
        pc::video::segment_part(pc::video::kMonoSegment, 0, cells * 2).data());
  } else {
    const std::size_t offset = (cells * 2 * v_page) % 65536;
    v_screen = reinterpret_cast<vs_cell*>(
        pc::video::segment_part(pc::video::kColourSegment, offset, cells * 2).data());
  }
  v_target = v_screen;

  wn_compbuf = static_cast<vs_cell*>(wn_alloc(cells * sizeof(vs_cell)));
  if (!wn_compbuf) return WN_NOMEM;
  wn_background = static_cast<vs_cell*>(wn_alloc(cells * sizeof(vs_cell)));
  if (!wn_background) return WN_NOMEM;

  if (v_method == V_ANSI) {
    for (std::size_t i = 0; i < cells; ++i) wn_background[i] = {0, 0x0F};
    pc::console::print("\x1b[%s;%sm", "0;37", "40");
  } else {
    wn_getcells(v_target, 1, 1, wn_background, static_cast<int>(cells));
  }

  ms_installed = ms_present();
  if (ms_installed) ms_textcursor(0, 0x77FF, 0x7700);
  return 0;
}

int wn_newhandle() {
  for (int h = 0; h < WN_MAXWINDOWS; ++h) {
    if (!wn_table[h]) return h;
  }
  return NO_WINDOW;
}

bool wn_allocfails() {
  if (allocs_until_failure == 0) return true;
  if (allocs_until_failure > 0) --allocs_until_failure;
  return false;
}

void* wn_alloc(std::size_t size) {
  ++wn_allocs;
  void* block = wn_allocfails() ? nullptr : std::malloc(size == 0 ? 1 : size);
  if (!block) {
    pc::console::write("Out of memory");
    wait_for_key();
  }
  return block;
}

int wn_free(void* block) {
  --wn_allocs;
  if (!block) {
    pc::console::write("Attempted to free a null pointer");
    wait_for_key();
  }
  std::free(block);
  return 0;
}

void wn_error(int code, int func) {
  if (!wn_errmsgs) return;
  v_gotoxy(0, 0);
  const char* msg = wn_errmsg(code);
  const char* name = wn_funcname(func);
  pc::console::print("%s %s\n", msg ? msg : "Unknown error in", name ? name : "?");
  pc::console::write("Press Ctrl-C to exit, Enter to continue?");
  pc::console::read_line();
}

void wn_failalloc_after(int count) { allocs_until_failure = count; }

namespace {

void free_window(int h) {
  wn_record* w = wn_table[h];
  for (wn_tile* t : w->tiles) {
    if (!t) continue;
    std::free(vs_block(t));
    std::free(t);
  }
  std::free(w);
  wn_table[h] = nullptr;
}

}  // namespace

void wn_reset_state() {
  // Most often no window is left: one compare of the table then.
  static constexpr wn_record* kNoWindows[WN_MAXWINDOWS] = {};
  if (std::memcmp(wn_table, kNoWindows, sizeof kNoWindows) != 0) {
    for (int h = 0; h < WN_MAXWINDOWS; ++h) {
      if (wn_table[h]) free_window(h);
    }
  }
  if (wn_saveunder) {
    std::free(wn_saveunder->cells);
    std::free(wn_saveunder);
  }
  std::free(wn_compbuf);
  std::free(wn_background);
  wn_saveunder = nullptr;
  wn_compbuf = wn_background = nullptr;
  v_screen = v_target = nullptr;
  const wn_defaults_table& d = wn_defaults;
  wn_active = d.active;
  wn_bottom = d.bottom;
  wn_top = d.top;
  v_cols = d.cols;
  v_rows = d.rows;
  wn_frozen = d.frozen;
  wn_zoomed = d.zoomed;
  wn_allocs = d.allocs;
  wn_defborder = nullptr;
  v_page = d.page;
  wn_actattr = d.actattr;
  wn_inactattr = d.inactattr;
  wn_tileattr = d.tileattr;
  wn_errmsgs = d.errmsgs;
  v_method = d.method;
  wn_defbars = d.defbars;
  v_egarows = d.egarows;
  v_snow = d.snow;
  v_snowchunk = d.snowchunk;
  v_curstart = d.curstart;
  v_curend = d.curend;
  v_curvisible = d.curvisible;
  ms_installed = d.ms_installed;
  ms_xpixels = d.ms_xpixels;
  ms_ypixels = d.ms_ypixels;
  allocs_until_failure = -1;
  wn_zoomsave_window = {};
  wn_zoomsave_tile = {};
}
