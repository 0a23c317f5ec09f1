// The reader screen and its command loop.
#include "reader/reader_screen.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "platform/pc/console.hpp"
#include "platform/pc/dos.hpp"
#include "platform/pc/keyboard.hpp"
#include "reader/body.hpp"
#include "reader/commands.hpp"
#include "reader/escapes.hpp"
#include "reader/format/body_cursor.hpp"
#include "reader/format/body_markup.hpp"
#include "reader/help_shell.hpp"
#include "reader/message_moves.hpp"
#include "reader/mouse_helpers.hpp"
#include "reader/notice.hpp"
#include "reader/pick_lists.hpp"
#include "reader/reader_state.hpp"
#include "reader/reply_list.hpp"
#include "reader/save_message.hpp"
#include "reader/search_prompt.hpp"
#include "reader/screen_save.hpp"
#include "screen/screen.hpp"
#include "wnlib/wnlib.hpp"

namespace kb = pc::keyboard;

const char kReaderCaption[] = " Quillpak v3.0 (C)1991 Quillpak Team ";
static_assert(sizeof kReaderCaption - 1 == 39 - 2, "the caption has 37 characters");

namespace {

const char kHintExtracting[] =
    "                            Extracting Message To Window                         ";
const char kHintKeys[] =
    "          Use Arrow Keys To Scroll ,  <PgUp> , <PgDn> , <Home> , <End>           ";
static_assert(sizeof kHintExtracting - 1 == 81 && sizeof kHintKeys - 1 == 81);
constexpr std::string_view kDisplayCancelled = "MESSAGE DISPLAY CANCELLED";

// Alt+9 and the codes above it (Alt+0, Alt+-, Alt+=, Ctrl+PgUp) quit.
constexpr std::uint16_t kQuitCodesFrom = kb::kAlt9;

// Wheel notches read from the mouse and not yet handed out: one command
// per notch, negative up.
int wheel_notches = 0;

int take_notch() {
  cursor_to(1, 25);
  if (wheel_notches < 0) {
    ++wheel_notches;
    return CMD_WHEEL_UP;
  }
  --wheel_notches;
  return CMD_WHEEL_DOWN;
}

// Rows a notch of the wheel scrolls the message window.
constexpr int kWheelRows = 3;

bool ends_loop(int code) {
  return code == CMD_NEXT || code == CMD_REPLY || code == CMD_QUIT || code == CMD_SKIP_SUB ||
         code == CMD_BACK || code == CMD_REPLY_QUOTE;
}

void print_byte(int c) {
  if (c >= 0) pc::console::put(static_cast<char>(c));
}

// The name or date line from reader_state.body_pos: a colour code is
// printed as escapes, and the byte after its digit is printed without being
// looked at. The bytes between go to the console as one write, which prints
// them as a byte at a time does.
void print_line(std::span<const std::uint8_t> bytes, char* copy) {
  const BodyBytes body{bytes};
  std::int64_t& pos = reader_state.body_pos;
  std::size_t stored = 0;
  const auto keep = [&](const std::uint8_t* from, std::size_t n) {
    if (!copy) return;
    n = std::min(n, static_cast<std::size_t>(kTextBuffer) - 1 - stored);
    std::memcpy(copy + stored, from, n);
    stored += n;
    copy[stored] = '\0';
  };
  if (copy) copy[0] = '\0';
  while (pos >= 0 && pos < body.size() && !body.line_end(pos)) {
    const auto at = static_cast<std::size_t>(pos);
    if (bytes[at] != markup::kColour) {
      const std::size_t end = std::max(plain_run_end(bytes, at), at + 1);
      keep(bytes.data() + at, end - at);
      pc::console::write({reinterpret_cast<const char*>(bytes.data()) + at, end - at});
      pos = static_cast<std::int64_t>(end);
      continue;
    }
    keep(bytes.data() + at, 1);
    const char code[3] = {static_cast<char>(markup::kColour), body.colour_digit(pos), '\0'};
    print_colour_code(code, 0);
    pos += 2;
    print_byte(body.byte(pos));
    ++pos;
  }
}

void print_title(const char* title) {
  const int size = kTitleField + 1;
  for (int i = 0; i < size && title[i] != '\0'; ++i) {
    if (title[i] == markup::kColour) {
      i = print_colour_code(title, i) + 1;
      if (i >= size || title[i] == '\0') break;  // nothing behind the NUL is read
    }
    pc::console::put(title[i]);
  }
}

// The colours back to normal: the reset sequence, or in plain mode, where
// none is printed, the console driver's own reset, so that a post's
// sequence in a title or name line stops at the header's next line.
void normal_rendition() {
  if (reader_state.plain_mode) {
    pc::console::reset_rendition();
  } else {
    print_escape("\x1b[0m");
  }
}

void view_console(const msg_header& h, std::span<const std::uint8_t> body,
                  std::int64_t body_start, int& line_count) {
  save_screen();
  pc::dos::cls();
  reader_state.body_pos = body_start;
  line_count = 0;
  if (render_body(0, h, RENDER_CONSOLE, body, line_count)) kb_getkey();
  print_escape("\x1b[0m");
  restore_screen();
}

// Esc or Ctrl-C stopped the rendering: the window goes, a notice says so,
// and the reading of the packet ends.
int display_cancelled(int w) {
  wn_closew(w);
  wn_delw(w);
  notice(kDisplayCancelled);
  reader_state.display_cancelled = 1;
  return CMD_QUIT;
}

}  // namespace

void show_message_header(const msg_header& h, std::span<const std::uint8_t> body,
                         char* name_line) {
  reader_state.body_pos = 0;
  if (reader_state.plain_mode) pc::console::reset_rendition();
  screen_panel(0, 0, 79, 5, kReaderCaption, " Press H For HELP ", 0x01, 0x1F, 0x04);

  cursor_to(2, 1);
  print_escape("\x1b[40m");
  print_escape("\x1b[32m");
  pc::console::print("Sub Name: %s", h.sub_name);

  cursor_to(2, 2);
  print_escape("\x1b[36m");
  if (h.msg_count > 0) {
    pc::console::print("%d/%d: ", h.msg_number, h.msg_count);
  } else {
    pc::console::write("Title: ");
  }
  print_title(h.title);

  cursor_to(2, 3);
  normal_rendition();
  print_escape("\x1b[31m");
  pc::console::write("Name : ");
  print_line(body, name_line);
  pc::console::write("\n");
  reader_state.body_pos += 2;

  cursor_to(2, 4);
  normal_rendition();
  print_escape("\x1b[35m");
  pc::console::write("Date : ");
  print_line(body, nullptr);
  pc::console::write("\n");

  cursor_to(0, 6);
  normal_rendition();
}

int reader_command() {
  for (;;) {
    std::uint16_t key = 0;
    for (;;) {
      if (wheel_notches == 0) wheel_notches = mouse_wheel();
      if (wheel_notches != 0) return take_notch();
      if (mouse_clicked()) {
        key = kb::kEnter;
        break;
      }
      if (pc::console::kbhit()) {
        key = kb_getkey();
        break;
      }
    }
    cursor_to(1, 25);
    switch (key) {
      case kb::kEsc: case kb::kUpperQ: case kb::kLowerQ: return CMD_QUIT;
      case kb::kEnter: case kb::kPadPlus: return CMD_NEXT;
      case kb::kUpperA: case kb::kLowerA: return CMD_REPLY;
      case kb::kAltA: return CMD_REPLY_QUOTE;
      case kb::kUpperV: case kb::kLowerV: return CMD_VIEW_ANSI;
      case kb::kSpace: return CMD_SKIP_SUB;
      case kb::kF1: return CMD_SUB_LIST;
      case kb::kF2: return CMD_TITLE_LIST;
      case kb::kF3: case kb::kPadMinus: return CMD_BACK;
      case kb::kHome: case kb::kUp: case kb::kPgUp: case kb::kLeft:
      case kb::kRight: case kb::kEnd: case kb::kDown: case kb::kPgDn: return key;
      case kb::kUpperD: case kb::kLowerD: dos_shell(); break;
      case kb::kUpperH: case kb::kLowerH: show_help(); break;
      case reply_keys::kUpperR: case reply_keys::kLowerR: show_reply_list(); break;
      // Keys beyond the old ones: the main keyboard's + and - as the
      // keypad's, search and save.
      case kb::kMainPlus: return CMD_NEXT;
      case kb::kMainMinus: return CMD_BACK;
      case kb::kUpperS: case kb::kLowerS: return CMD_SAVE;
      case kb::kSlash: return CMD_SEARCH;
      case kb::kLowerN: return CMD_SEARCH_NEXT;
      case kb::kUpperN: return CMD_SEARCH_BACK;
      default:
        if (key >= kQuitCodesFrom) return CMD_QUIT;
        break;
    }
  }
}

int view_message(pc::File& file, const msg_header& h, std::span<const std::uint8_t> body,
                 char* name_line) {
  // The message loop leaves the file just past the body.
  const std::int64_t header_at = file.tell() - kHeaderBytes - static_cast<std::int64_t>(body.size());
  int line_count = 0;
  const int rows = count_body_lines(static_cast<std::uint32_t>(body.size()), body);
  const int w = wn_createw(rows, 80, 1, 7, 1, 1, 16, 80, 0, 5, nullptr, nullptr);
  wn_openw(w);
  screen_puts(kHintExtracting, 0, 24, 0x21);
  show_message_header(h, body, name_line);
  const std::int64_t body_start = reader_state.body_pos;
  if (!render_body(w, h, RENDER_WINDOW, body, line_count)) return display_cancelled(w);
  show_search_match(w, h, body, header_at);
  screen_puts(kHintKeys, 0, 24, 0x1F);
  show_mouse(kShowPointer);

  int code = 0;
  do {
    code = reader_command();
    int dcol = 0, drow = 0;
    switch (code) {
      case CMD_VIEW_ANSI: view_console(h, body, body_start, line_count); break;
      case CMD_SUB_LIST:
      case CMD_TITLE_LIST: {
        const std::int64_t at = file.tell();
        const int chosen = code == CMD_SUB_LIST ? pick_sub(file) : pick_title(file);
        if (chosen == -1) {
          file.seek(at);
        } else {
          code = CMD_NEXT;
        }
        break;
      }
      case CMD_BACK: back_one_message(file, h); break;
      case kb::kHome: wn_locatevs(w, 0, 1, 1); break;
      case kb::kEnd: wn_locatevs(w, 0, 1, line_count); break;
      case kb::kUp: drow = -1; break;
      case kb::kDown: drow = 1; break;
      case kb::kPgUp: drow = -15; break;
      case kb::kPgDn: drow = 15; break;
      case kb::kLeft: dcol = -1; break;
      case kb::kRight: dcol = 1; break;
      case CMD_WHEEL_UP: drow = -kWheelRows; break;
      case CMD_WHEEL_DOWN: drow = kWheelRows; break;
      case CMD_SAVE: save_message(h, body); break;
      case CMD_SEARCH: case CMD_SEARCH_NEXT: case CMD_SEARCH_BACK:
        if (search_messages(file, body, code)) code = CMD_NEXT;
        break;
      default: break;
    }
    if (code != CMD_REPLY_QUOTE) {
      wn_scrollvs(w, 0, dcol, drow);
      wn_updatescroll(w, 0);
    }
  } while (!ends_loop(code));

  wn_closew(w);
  wn_delw(w);
  show_mouse(kHidePointer);
  return code;
}
