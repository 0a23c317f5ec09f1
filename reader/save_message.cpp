// Saving the message on the screen as text.
#include "reader/save_message.hpp"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <string_view>

#include "reader/format/append_file.hpp"
#include "reader/format/charset.hpp"
#include "reader/format/plain_text.hpp"
#include "reader/input_line.hpp"
#include "reader/mouse_helpers.hpp"
#include "reader/reader_state.hpp"
#include "reader/screen_save.hpp"
#include "screen/screen.hpp"
#include "wnlib/wnlib.hpp"

namespace {

constexpr int kFieldRow = 12;
constexpr int kFieldWidth = 76;
constexpr int kEsc = 27;
// Inside the box's 78 columns, with a blank at each end and one column
// to spare on each side.
constexpr std::size_t kNoticeWidth = 74;

std::string_view dir_of(std::string_view path) {
  const std::size_t slash = path.rfind('/');
  return slash == std::string_view::npos ? std::string_view{} : path.substr(0, slash + 1);
}

// A name as the screen shows it, and a typed one as the file system gets
// it: CP437 on the screen, UTF-8 on disk when the locale is UTF-8.
std::string shown(std::string_view name) {
  return locale_is_utf8() ? utf8_to_cp437(name) : std::string(name);
}
std::string on_disk(std::string_view typed) {
  return locale_is_utf8() ? cp437_to_utf8(typed) : std::string(typed);
}

// Text cut to width in its middle, so that both ends still show.
std::string fitted(const std::string& text, std::size_t width) {
  if (text.size() <= width) return text;
  const std::size_t head = (width - 3) / 2;
  return text.substr(0, head) + "..." + text.substr(text.size() - (width - 3 - head));
}

void notice(std::string lead, const std::string& detail) {
  lead = lead.substr(0, kNoticeWidth - 20);  // room for some of the path
  const std::string text = " " + lead + fitted(detail, kNoticeWidth - lead.size()) + " ";
  screen_panel(0, 10, 79, 14, "", "", 0x04, 0x04, 0x04);
  screen_centre(text.c_str(), 12, 0x1F);
  cursor_to(1, 25);
  kb_getkey();
}

bool has_control_byte(std::string_view s) {
  return std::any_of(s.begin(), s.end(), [](char c) { return static_cast<unsigned char>(c) < 0x20; });
}

// The name typed: Enter's CR left out; nothing when the field was left
// with ESC or a click.
std::string ask_name(const std::string& offered, const std::string& dir) {
  screen_panel(0, 10, 79, 14, " SAVE MESSAGE AS TEXT, FILE NAME ", " ESC Key To ABORT Save ", 0x04,
               0x04, 0x04);
  const std::string where = " In " + (dir.empty() ? std::string("the current directory") : dir) +
                            " unless the name says where ";
  screen_puts(fitted(shown(where), 78).c_str(), 1, 11, 0x03);
  cursor_to(1, kFieldRow);
  show_mouse(kShowPointer);
  std::array<char, kFieldWidth + 1> field{};
  int last_key = 0;
  const std::string initial = shown(offered);
  const int stored = input_line_from(has_control_byte(initial) ? std::string_view{} : initial,
                                     kFieldWidth, field, kFieldRow, last_key);
  show_mouse(kHidePointer);
  if (last_key == kEsc) return {};
  std::string name(field.data(), static_cast<std::size_t>(stored));
  if (!name.empty() && name.back() == '\r') name.pop_back();
  return name;
}

}  // namespace

std::string offered_save_name(const std::string& rsp_path, const std::string& last_chosen) {
  if (!last_chosen.empty()) return last_chosen;
  std::string name(rsp_path.substr(dir_of(rsp_path).size()));
  if (name.size() >= 4 && name.ends_with(".rsp")) name.resize(name.size() - 4);
  return name + ".txt";
}

std::string save_path_for(const std::string& name, const std::string& rsp_path) {
  if (name.starts_with("~/")) {
    if (const char* home = std::getenv("HOME"); home && *home) {
      return std::string(home) + (std::string_view(home).ends_with('/') ? "" : "/") + name.substr(2);
    }
  }
  if (name.starts_with('/')) return name;
  return std::string(dir_of(rsp_path)) + name;
}

void save_message(const msg_header& h, std::span<const std::uint8_t> body) {
  show_mouse(kHidePointer);
  save_screen();
  const std::string& rsp = reader_state.rsp_path;
  const std::string offered = offered_save_name(rsp, reader_state.save_name);
  const std::string typed = ask_name(offered, std::string(dir_of(rsp)));
  if (!typed.empty()) {
    const std::string name = on_disk(typed);
    const std::string path = save_path_for(name, rsp);
    const std::string why = has_control_byte(typed)
                                ? std::string("a control byte in the name")
                                : append_to_file(path, save_text(h, body, locale_is_utf8()));
    if (why.empty()) {
      reader_state.save_name = name == offered_save_name(rsp, {}) ? std::string() : name;
      notice("MESSAGE SAVED TO ", shown(path));
    } else {
      notice("NOT SAVED, " + why + ": ", shown(path));
    }
  }
  restore_screen();
  show_mouse(kShowPointer);
  cursor_to(1, 25);
}
