// The input field: byte by byte through the console's direct input/output.
#include "reader/input_line.hpp"

#include <algorithm>
#include <cstdint>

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

}  // namespace

void input_line(int max_len, std::span<char> buffer, int row, int& last_key) {
  if (buffer.empty()) return;
  const int n = std::clamp(max_len, 0, static_cast<int>(buffer.size()) - 1);
  namespace console = pc::console;
  console::set_text_attr(kFieldAttr);
  cursor_to(kFieldColumn, row);
  for (int i = 0; i < n; ++i) console::putch(' ');
  cursor_to(kFieldColumn, row);

  int p = 0;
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
}
