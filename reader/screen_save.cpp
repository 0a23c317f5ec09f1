// Saving and restoring the 80 x 25 cells of the text screen.
#include "reader/screen_save.hpp"

#include <algorithm>

#include "platform/pc/video.hpp"

std::array<std::uint8_t, kScreenSaveBytes> screen_save{};

void save_screen() {
  const auto cells = pc::video::displayed();
  std::copy_n(cells.begin(), std::min<std::size_t>(cells.size(), screen_save.size()),
              screen_save.begin());
}

void restore_screen() {
  const auto cells = pc::video::displayed();
  std::copy_n(screen_save.begin(), std::min<std::size_t>(cells.size(), screen_save.size()),
              cells.begin());
}
