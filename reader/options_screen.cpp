// The options at start-up and the options screen.
#include "reader/options_screen.hpp"

#include <sys/stat.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstring>
#include <optional>

#include "platform/pc/console.hpp"
#include "platform/pc/dos.hpp"
#include "platform/pc/file.hpp"
#include "reader/format/config_place.hpp"
#include "reader/input_line.hpp"
#include "reader/mouse_helpers.hpp"
#include "reader/notice.hpp"
#include "screen/screen.hpp"

namespace {

constexpr int kPauseMs = 1000;

bool save_options(const char* config_path, const Options& options, bool make_directory) {
  if (config_path[0] == '\0') {
    errno = ENOENT;
    return false;
  }
  if (make_directory && !make_parent_directories(config_path)) return false;
  return write_config(config_path, options);
}

}  // namespace

std::string save_failure_text(const std::string& config_path, int why) {
  if (config_path.empty()) return "OPTIONS NOT SAVED: NO HOME DIRECTORY FOR THEM";
  struct stat st {};
  const bool odd = why == ENXIO &&
                   ::stat(pc::dos::native_path(config_path).c_str(), &st) == 0 &&
                   !S_ISREG(st.st_mode);
  const std::string reason = odd ? "not a regular file" : std::strerror(why);
  return notice_naming("OPTIONS NOT SAVED IN ", config_path, " (" + reason + ")");
}

void read_config(const char* config_path, Options& options, bool read_only_ok) {
  // Opened for reading and writing: a file that could not be rewritten
  // later is not read either, unless it is a default to read only.
  const pc::File::Mode mode = read_only_ok ? pc::File::Mode::Read : pc::File::Mode::ReadWrite;
  std::optional<pc::File> file = pc::File::open_regular(config_path, mode);
  if (!file) return;
  pc::console::write("READING QUILLPAK.CFG FOR USER DEFAULTS...\n");
  pc::dos::delay(kPauseMs);
  read_config_lines(*file, options);
}

void options_screen(const char* config_path, Options& options, bool make_directory) {
  constexpr std::uint8_t kPrompt = 0x0F;
  constexpr int kEsc = 27;
  std::array<char, kOptionSize> dir{}, answer{}, editor{};
  int last_key = 0;

  show_mouse(kHidePointer);
  screen_panel(0, 5, 79, 15, " CONFIGURATION OPTIONS ", "  Press ESC Key or Click Mouse To Exit ",
               0x01, 0x04, 0x04);
  show_mouse(kShowPointer);
  screen_centre("Defining New Options COMPLETELY overwrites previous definitions.", 6, 0x1F);
  screen_puts("Directory Where Your Mail Packets Reside: (Blank For Current Directory)", 1, 8,
              kPrompt);
  screen_puts("Remember To Add Trailing Backslash. (EXAMPLE: C:\\PACKETS\\ )", 1, 9, kPrompt);

  // Each answer is asked for in turn; ESC or a click at any prompt ends
  // the screen with what was committed so far.
  const auto ask = [&] {
    cursor_to(1, 10);
    input_line(70, dir, 10, last_key);
    if (last_key == kEsc) return;
    screen_puts("Delete Packet After Reading? (Y/N)", 1, 11, kPrompt);
    cursor_to(1, 12);
    input_line(1, answer, 12, last_key);
    if (last_key == kEsc) return;
    screen_puts("Text Editor Command-Line. Put %1 Where MESSAGE.TXT Should Be Substituted ", 1,
                13, kPrompt);
    cursor_to(1, 14);
    input_line(70, editor, 14, last_key);
    set_text(options.editor_cmd, editor.data());
    if (last_key == kEsc) return;

    set_text(options.packet_dir, dir.data());
    options.delete_after[0] = answer[0];
    options.delete_after[1] = '\0';
    // The options hold in memory for the rest of the run, saved or not.
    if (!save_options(config_path, options, make_directory)) {
      notice(save_failure_text(config_path, errno));
    }
  };
  ask();

  show_mouse(kHidePointer);
  screen_clear(0, 5, 79, 15);
  show_mouse(kShowPointer);
  cursor_to(1, 25);
}
