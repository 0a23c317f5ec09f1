// Saving and restoring the 80 x 25 cells of the text screen.
#include "reader/screen_save.hpp"

#include <algorithm>

#include "platform/pc/video.hpp"
#include "reader/reader_state.hpp"

void save_screen() {
  const auto cells = pc::video::displayed();
  auto& saved = reader_state.screen_save;
  std::copy_n(cells.begin(), std::min<std::size_t>(cells.size(), saved.size()), saved.begin());
}

void restore_screen() {
  const auto cells = pc::video::displayed();
  const auto& saved = reader_state.screen_save;
  std::copy_n(saved.begin(), std::min<std::size_t>(cells.size(), saved.size()), cells.begin());
}
