// The program's spine: start-up, title screen, main loop, dispatcher and
// farewell.
#include "reader/app.hpp"

#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>

#include "platform/pc/console.hpp"
#include "platform/pc/dos.hpp"
#include "reader/command_line.hpp"
#include "reader/escapes.hpp"
#include "reader/format/packet_names.hpp"
#include "reader/library_settings.hpp"
#include "reader/menu.hpp"
#include "reader/mouse_helpers.hpp"
#include "reader/options_screen.hpp"
#include "reader/packets.hpp"
#include "reader/reader_state.hpp"
#include "screen/screen.hpp"
#include "wnlib/wnlib.hpp"

namespace {

constexpr std::uint8_t kFullBlock = 219;

// Polls until a key waits or a click; a waiting key byte is consumed.
void wait_key_or_click() {
  while (!mouse_clicked()) {
    if (pc::console::kbhit()) {
      pc::console::getch();
      return;
    }
  }
}

void paint_instructions() {
  static constexpr const char* kLines[5] = {
      " Quillpak is an Off-Line mail reader for message packets created by Tidepost ",
      " and downloaded from a Kelp BBS System. Reading all your un-read messages in ",
      " this manner saves you precious phone time and allows the BBS System to have ",
      " more available time for other users. Please see Quillpak.DOC for complete   ",
      " installation and operating instructions.                                    ",
  };
  screen_panel(0, 17, 79, 24, " INSTRUCTIONS ", " Quillpak v3.0 ", 0x01, 0x04, 0x04);
  for (int i = 0; i < 5; ++i) screen_puts(kLines[i], 1, 18 + i, 0x03);
}

}  // namespace

void mouse_start(int kind) {
  // Each presence test resets the driver, which hides the pointer.
  if (ms_present() && kind == kMouseOn) {
    ms_show();
    reader_state.mouse_in_use = 1;
  }
  if (ms_present() && kind == kMouseOff) {
    ms_hide();
    reader_state.mouse_in_use = 0;
  }
}

void show_title_screen() {
  static constexpr const char* kLines[6] = {
      "                                       ",
      "             Quillpak v3.0             ",
      "       OFF-LINE Mail Reader For        ",
      "        Kelp BBS v4.2x Systems         ",
      "  Written by the Quillpak Team, 1991   ",
      "                                       ",
  };
  cursor_off();
  pc::dos::cls();
  const std::string slab(47, static_cast<char>(kFullBlock));
  for (int row = 4; row <= 16; ++row) screen_puts(slab.c_str(), 18, row, 0x03);
  const char block[2] = {static_cast<char>(kFullBlock), '\0'};
  for (int row = 7; row <= 13; ++row) screen_puts(block, 61, row, 0x00);
  const std::string shadow(40, static_cast<char>(kFullBlock));
  screen_puts(shadow.c_str(), 22, 14, 0x00);
  screen_panel(20, 6, 60, 13, "", "", 0x1F, 0x1B, 0x81);
  for (int i = 0; i < 6; ++i) screen_puts(kLines[i], 21, 7 + i, 0x1F);
  wait_key_or_click();
  pc::dos::cls();
  cursor_on();
}

int dispatch_choice(const ConfigFiles& config, Options& options) {
  switch (menu_choose()) {
    case kReadMessages:
      read_packet(options, {config.read, config.save});
      return kShowMenuAgain;
    case kExitItem:
      return kExitToDos;
    case kInformation:
      about_box();
      return kShowMenuAgain;
    case kConfiguration:
      options_screen(config.save.c_str(), options, config.user_file);
      return kShowMenuAgain;
    default:
      return kShowMenuAgain;
  }
}

void main_loop(const ConfigFiles& config, Options& options, const std::string& first_packet) {
  mouse_start(kMouseOn);
  show_title_screen();
  if (!first_packet.empty()) {
    pc::dos::remove_file(kMessageFile);  // one left by an earlier run
    read_packet_file(first_packet, options, {config.read, config.save});
  }
  for (;;) {
    show_mouse(kHidePointer);
    draw_menu_bar();
    pc::dos::remove_file(kMessageFile);  // a missing file is no error
    paint_instructions();
    show_mouse(kShowPointer);
    cursor_to(1, 25);
    show_mouse(kShowPointer);
    if (dispatch_choice(config, options) == kExitToDos) break;
  }
  mouse_start(kMouseOff);
  show_farewell();
}

void show_farewell() {
  print_escape("\x1b[0m");
  pc::dos::cls();
  namespace console = pc::console;
  console::write("Thanks for using Quillpak.\n");
  console::write("\n");
  console::write("Please Send Any Complaints or Contributions To:\n");
  console::write("The Quillpak Team\n");
  console::write("100 Harbour Street\n");
  console::write("Anytown, ST 00000\n");
}

int quillpak_main(int argc, char** argv) {
  if (const std::optional<int> status = info_request(argc, argv)) return *status;

  // The options live here for the whole run.
  Options options;
  reader_reset_state();

  pc::dos::cls();
  store_library_settings();
  wn_init();
  cursor_off();
  const CommandLine args = parse_command_line(argc, argv);
  if (args.plain) reader_state.plain_mode = 1;
  const ConfigFiles config = locate_config(pc::dos::program_path(), this_system());
  pc::dos::cls();
  if (!config.read.empty()) read_config(config.read.c_str(), options, config.read_only_default);
  cursor_on();
  main_loop(config, options, args.packet);
  return 0;
}
