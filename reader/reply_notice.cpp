// Notices and the question of the reply road.
#include "reader/reply_notice.hpp"

#include "screen/screen.hpp"
#include "wnlib/device/kb_services.hpp"

namespace {

// Columns inside the box.
constexpr std::size_t kInside = 78;

void box_with(const std::string& line, const std::string& second) {
  screen_panel(0, 10, 79, 14, "", "", 0x04, 0x04, 0x04);
  screen_centre(line.substr(0, kInside).c_str(), 12, 0x1F);
  if (!second.empty()) screen_centre(second.substr(0, kInside).c_str(), 13, 0x1F);
}

}  // namespace

void reply_notice(const std::string& line, const std::string& second) {
  box_with(line, second);
  kb_getkey();
}

bool ask_yes_no(const std::string& question) {
  box_with(question, "");
  for (;;) {
    const auto ch = static_cast<char>(kb_getkey() & 0xFF);
    if (ch == 'Y' || ch == 'y') return true;
    if (ch == 'N' || ch == 'n' || ch == 27) return false;
  }
}
