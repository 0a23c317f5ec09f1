// The main menu and the information box.
#include "reader/menu.hpp"

#include <string>

#include "platform/pc/console.hpp"
#include "platform/pc/keyboard.hpp"
#include "reader/mouse_helpers.hpp"
#include "reader/reader_state.hpp"
#include "screen/screen.hpp"

namespace kb = pc::keyboard;

namespace {

constexpr std::uint8_t kBlue = 0x01, kRed = 0x04, kCyan = 0x03, kBrightOnBlue = 0x1F,
                       kWhite = 0x0F;
constexpr std::uint8_t kFullBlock = 219;
constexpr int kBarRow = 1, kDescriptionRow = 3;

struct Item {
  const char* text;
  int column;
  const char* highlighted;
  const char* description;
};

constexpr Item kItems[4] = {
    {" READ MESSAGES ", 1, " READ MESSAGES ", " Read Messages From A Bulletin Board System "},
    {"  EXIT TO DOS  ", 20, "  EXIT TO DOS  ", " Quit Quillpak To DOS "},
    {"   INFORMATION  ", 45, "   INFORMATION  ", " Information About Quillpak and The Author "},
    {"  CONFIGURATION ", 63, "  CONFIGURATION", " Configure Quillpak For Use On Your System "},
};

struct Line {
  int column, row;
  std::uint8_t attr;
  const char* text;
};

// The last three lines are 37, 51 and 40 characters long.
constexpr Line kAboutLines[] = {
    {18, 7, kRed, "               Quillpak v3.0"},
    {18, 8, kRed, "         An Off-Line Mail Reader"},
    {18, 9, kRed, "      For Tidepost/Kelp BBS Systems"},
    {18, 11, kWhite, "  Written by the Quillpak Team, 1991 "},
    {12, 12, kWhite, " Home Board: Quillpak Support BBS   (555) 555-0142 "},
    {18, 13, kWhite, "  Kelp BBS v4.2x, Tidepost Mail, 24 Hrs "},
};

// Wraps 0 to 4 and 5 to 1.
std::int16_t wrapped(int item) {
  if (item == 5) return 1;
  if (item == 0) return 4;
  return static_cast<std::int16_t>(item);
}

// Polls until a key waits or a click; the highlight follows the pointer.
// True for a click.
bool wait_for_choice() {
  int clicked = 0;
  do {
    clicked = mouse_clicked();
    const int under = mouse_menu_item();
    if (under != reader_state.menu_item && !pc::console::kbhit() && under >= 1 && under <= 4) {
      highlight_item(under);
      reader_state.menu_item = static_cast<std::int16_t>(under);
    }
  } while (!pc::console::kbhit() && clicked != 1);
  return clicked == 1;
}

}  // namespace

void draw_menu_bar() {
  screen_panel(0, 0, 79, 2, " MAIN MENU ", "", kBlue, kBrightOnBlue, kBrightOnBlue);
  for (const Item& item : kItems) screen_puts(item.text, item.column, kBarRow, kRed);
  const std::string line(80, static_cast<char>(kFullBlock));
  screen_puts(line.c_str(), 0, kDescriptionRow, kBlue);
}

void highlight_item(int item) {
  const Item& it = kItems[item - 1];
  show_mouse(kHidePointer);
  draw_menu_bar();
  screen_puts(it.highlighted, it.column, kBarRow, kCyan);
  screen_centre(it.description, kDescriptionRow, kBrightOnBlue);
  show_mouse(kShowPointer);
}

int menu_choose() {
  std::int16_t& item = reader_state.menu_item;
  for (;;) {
    highlight_item(item);
    const std::uint8_t key = wait_for_choice() ? '\r' : pc::console::getch();
    if (key == '\r') return item;
    if (key == kb::scan_of(kb::kLeft)) item = wrapped(item - 1);
    if (key == kb::scan_of(kb::kRight)) item = wrapped(item + 1);
  }
}

void about_box() {
  show_mouse(kHidePointer);
  screen_panel(0, 5, 79, 15, " AUTHOR INFORMATION ", "  Press ANY Key or Click Mouse To Exit ",
               kBlue, kRed, kRed);
  for (const Line& l : kAboutLines) screen_puts(l.text, l.column, l.row, l.attr);
  show_mouse(kShowPointer);
  while (!mouse_clicked()) {
    if (pc::console::kbhit()) {
      pc::console::getch();
      break;
    }
  }
  show_mouse(kHidePointer);
  screen_clear(0, 5, 79, 15);
  highlight_item(kInformation);
  show_mouse(kShowPointer);
}
