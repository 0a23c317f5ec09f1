// The reader's state for the whole run, in one struct: the program-wide
// flags, the menu's item, the message loop's position and the saved screen.
#pragma once
#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "reader/commands.hpp"
#include "reader/format/search.hpp"

class PendingSubTable;

// The whole 80 x 25 text screen, character and attribute bytes.
constexpr int kScreenSaveBytes = 80 * 25 * 2;

struct ReaderState {
  // 1 when /A asked for plain output: none of the program's own escapes.
  std::int16_t plain_mode = 0;
  // 1 while the program uses the mouse.
  std::int16_t mouse_in_use = 0;
  // The highlighted main-menu item, 1-4.
  std::int16_t menu_item = 1;
  // 1 once Esc or Ctrl-C stopped a message's rendering: the reading of the
  // packet ended there, and the packet is not deleted.
  std::int16_t display_cancelled = 0;
  // Index of the next body byte to render; set by the header display.
  std::int64_t body_pos = 0;
  // Sub of the message last read, and the offset of its first header.
  char current_sub[kTextBuffer] = {};
  std::int64_t sub_start = 0;
  // The sub table of the file the message loop reads; none outside it.
  PendingSubTable* sub_table = nullptr;
  // What an overlay covers, put back when it closes.
  std::array<std::uint8_t, kScreenSaveBytes> screen_save{};
  // The response file of the packet being read (a saved message's default
  // file lies beside it), and the name last chosen for a save when it was
  // not that default.
  std::string rsp_path;
  std::string save_name;
  // The last search's text (CP437, as typed), and the match the message
  // found is to show when it is on the screen.
  std::string search_text;
  std::optional<SearchHit> search_hit;
};

extern ReaderState reader_state;

// Everything as when the program is loaded; the twin of wn_reset_state.
void reader_reset_state();
