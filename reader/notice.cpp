// The notice box.
#include "reader/notice.hpp"

#include <algorithm>

#include "screen/screen.hpp"
#include "wnlib/device/kb_services.hpp"

namespace {

constexpr std::size_t kMaxLines = 3;

void show(std::span<const std::string_view> lines) {
  screen_panel(0, 10, 79, 14, "", "", 0x04, 0x04, 0x04);
  const int first = lines.size() == 1 ? 12 : 11;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    std::string shown = " ";
    shown += lines[i].substr(0, kNoticeWidth - 2);
    shown += " ";
    screen_centre(shown.c_str(), first + static_cast<int>(i), 0x1F);
  }
  cursor_to(1, 25);
  kb_getkey();
  screen_clear(0, 10, 79, 14);
}

}  // namespace

void notice(std::string_view text) { show(std::span(&text, 1)); }

void notice(std::span<const std::string> lines) {
  std::string_view views[kMaxLines];
  const std::size_t n = std::min(lines.size(), kMaxLines);
  std::copy_n(lines.begin(), n, views);
  show(std::span(views, n));
}

std::string notice_naming(std::string_view lead, std::string_view name, std::string_view tail) {
  constexpr std::size_t kLeast = 8;  // of the name, however long the rest
  const std::size_t used = lead.size() + tail.size() + 2;
  const std::size_t room = used + kLeast < kNoticeWidth ? kNoticeWidth - used : kLeast;
  std::string out(lead);
  out += fit_middle(name, room);
  out += tail;
  return out;
}
