// The input field: byte by byte through the console's direct input/output.
#include "reader/input_line.hpp"

#include <algorithm>
#include <cstdint>
#include <string_view>

#include "platform/pc/console.hpp"
#include "reader/mouse_helpers.hpp"
#include "screen/screen.hpp"

namespace {

constexpr std::uint8_t kFieldAttr = 0x1E;  // yellow on blue
constexpr std::uint8_t kAfterAttr = 0x0F;
constexpr int kEnter = 13, kEsc = 27, kBackspace = 8;
constexpr int kFieldColumn = 1;

// Waits for a click or a key; a click counts as ESC.
int next_key() {
  for (;;) {
    if (mouse_clicked()) return kEsc;
    if (pc::console::kbhit()) return pc::console::getch();
  }
}

// The field with `initial` in it as if typed, then the keys; the number
// of bytes stored.
int edit_field(std::string_view initial, int max_len, std::span<char> buffer, int row,
                int& last_key) {
  if (buffer.empty()) return 0;
  const int n = std::clamp(max_len, 0, static_cast<int>(buffer.size()) - 1);
  namespace console = pc::console;
  console::set_text_attr(kFieldAttr);
  cursor_to(kFieldColumn, row);
  for (int i = 0; i < n; ++i) console::putch(' ');
  cursor_to(kFieldColumn, row);

  int p = 0;
  for (; p < n && static_cast<std::size_t>(p) < initial.size(); ++p) {
    buffer[static_cast<std::size_t>(p)] = initial[static_cast<std::size_t>(p)];
    console::putch(static_cast<std::uint8_t>(initial[static_cast<std::size_t>(p)]));
  }
  do {
    last_key = next_key();
    if (last_key == kEsc) break;
    if (last_key == kBackspace) {
      cursor_to(p, row);
      buffer[static_cast<std::size_t>(p)] = ' ';
      if (p != 0) console::putch(' ');
      p = std::max(p - 1, 0);
      cursor_to(p + kFieldColumn, row);
    } else if (p < n) {
      cursor_to(p + kFieldColumn, row);
      buffer[static_cast<std::size_t>(p)] = static_cast<char>(last_key);
      console::putch(static_cast<std::uint8_t>(last_key));
      ++p;
      cursor_to(p + kFieldColumn, row);
    }
  } while (last_key != kEnter && last_key != kEsc);
  buffer[static_cast<std::size_t>(p)] = '\0';
  console::set_text_attr(kAfterAttr);
  return p;
}

}  // namespace

void input_line(int max_len, std::span<char> buffer, int row, int& last_key) {
  edit_field({}, max_len, buffer, row, last_key);
}

int input_line_from(std::string_view initial, int max_len, std::span<char> buffer, int row,
                    int& last_key) {
  return edit_field(initial, max_len, buffer, row, last_key);
}
