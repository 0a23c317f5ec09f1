// The notice box.
#include "reader/notice_box.hpp"

#include <algorithm>

#include "screen/screen.hpp"
#include "wnlib/wnlib.hpp"

namespace {

constexpr int kTop = 10, kBottom = 14;
constexpr std::size_t kMaxLines = 3;

}  // namespace

void notice_box(std::span<const std::string> lines) {
  screen_panel(0, kTop, 79, kBottom, "", "", 0x04, 0x04, 0x04);
  const std::size_t n = std::min(lines.size(), kMaxLines);
  const int first = n == 1 ? 12 : 11;
  for (std::size_t i = 0; i < n; ++i) {
    const std::string shown = " " + lines[i] + " ";
    screen_centre(shown.c_str(), first + static_cast<int>(i), 0x1F);
  }
  cursor_to(1, 25);
  kb_getkey();
  screen_clear(0, kTop, 79, kBottom);
}

void notice_box(const std::string& line) { notice_box(std::span(&line, 1)); }
