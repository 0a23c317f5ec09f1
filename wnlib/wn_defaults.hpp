// The library's state and settings as loaded: the one table that the initial
// values of the globals and wn_reset_state both read.
#pragma once
#include <cstdint>

#include "wnlib/wn_types.hpp"

struct wn_defaults_table {
  int active, bottom, top;  // wn_active, wn_bottom, wn_top
  int cols, rows;           // v_cols, v_rows
  int frozen, zoomed, allocs;
  std::uint8_t page;        // v_page
  std::uint8_t actattr, inactattr, tileattr;
  std::uint8_t errmsgs;
  std::uint8_t method;      // v_method
  std::uint8_t defbars;
  std::uint8_t egarows, snow;
  int snowchunk;
  std::uint8_t curstart, curend, curvisible;  // cursor shape, and shown
  int ms_installed;
  int ms_xpixels, ms_ypixels;  // the mouse driver's text-mode coordinate space
};

inline constexpr wn_defaults_table wn_defaults{
    .active = NO_WINDOW,
    .bottom = NO_WINDOW,
    .top = NO_WINDOW,
    .cols = 80,
    .rows = 25,
    .frozen = 0,
    .zoomed = 0,
    .allocs = 0,
    .page = 0,
    .actattr = 0x0F,
    .inactattr = 0x17,
    .tileattr = 0x0A,
    .errmsgs = 1,
    .method = V_MEMORY,
    .defbars = 3,
    .egarows = 0,
    .snow = 0,
    .snowchunk = 150,
    .curstart = 6,
    .curend = 7,
    .curvisible = 1,
    .ms_installed = 0,
    .ms_xpixels = 640,
    .ms_ypixels = 200,
};
