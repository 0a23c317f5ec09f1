// The notice box.
#include "reader/notice.hpp"

#include "screen/screen.hpp"
#include "wnlib/device/kb_services.hpp"

void notice(std::string_view text) {
  std::string shown = " ";
  shown += text.substr(0, kNoticeWidth - 2);
  shown += " ";
  screen_panel(0, 10, 79, 14, "", "", 0x04, 0x04, 0x04);
  screen_centre(shown.c_str(), 12, 0x1F);
  cursor_to(1, 25);
  kb_getkey();
  screen_clear(0, 10, 79, 14);
}

std::string fit_middle(std::string_view text, std::size_t width) {
  constexpr std::string_view kGap = "...";
  if (text.size() <= width) return std::string(text);
  if (width <= kGap.size()) return std::string(text.substr(0, width));
  const std::size_t kept = width - kGap.size();
  const std::size_t head = kept / 2;
  std::string out(text.substr(0, head));
  out += kGap;
  out += text.substr(text.size() - (kept - head));
  return out;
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
