// What the window library benchmarks share: a fresh PC and the library
// started with the program's settings, and the message window as the reader
// makes it (80 columns, 16 rows shown from row 7).
#pragma once
#include <cstdint>

#include "platform/pc/console.hpp"
#include "platform/pc/video.hpp"
#include "reader/library_settings.hpp"
#include "wnlib/wnlib.hpp"

namespace wn_bench {

inline void start_library(std::uint8_t method = V_MEMORY) {
  pc::video::reset();
  pc::console::reset();
  wn_reset_state();
  store_library_settings();
  v_method = method;
  wn_init();
}

inline int message_window(int rows) {
  const int h = wn_createw(rows, 80, 1, 7, 1, 1, 16, 80, 0, 5, nullptr, nullptr);
  wn_openw(h);
  return h;
}

}  // namespace wn_bench
