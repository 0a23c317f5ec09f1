// Composing a reply and appending it to the response file.
#include "reader/reply.hpp"

#include <cstring>
#include <vector>

#include "platform/pc/dos.hpp"
#include "reader/commands.hpp"
#include "reader/editor_run.hpp"
#include "reader/format/body_markup.hpp"
#include "reader/format/charset.hpp"
#include "reader/format/response_file.hpp"
#include "reader/input_line.hpp"
#include "reader/mouse_helpers.hpp"
#include "reader/reply_notice.hpp"
#include "reader/screen_save.hpp"
#include "screen/screen.hpp"

namespace {

template <std::size_t N>
void set_text(char (&dst)[N], const char* src) {
  const std::size_t n = strnlen(src, N - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

void notice(const char* text) { reply_notice(text); }

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Runs the editor and appends what it wrote, or keeps it aside with a
// notice. True when the work file must stay where it is (a notice named it).
bool edit_and_post(const char* rsp_path, const reply_record& r, const std::string& command,
                   bool utf8) {
  const Edited edited = run_editor_on_work_file(command, utf8, "REPLY NOT SAVED");
  if (edited.kind == Edited::Kind::Kept) return true;
  if (edited.kind == Edited::Kind::Nothing) return false;
  const std::string failure = append_reply(rsp_path, r, edited.text);
  if (failure.empty()) return false;
  keep_and_tell(" REPLY NOT SAVED (" + failure.substr(0, 32) + ")");
  return true;
}

}  // namespace

std::string editor_command(const char* editor_cmd) {
  const char* mark = std::strstr(editor_cmd, "%1");
  if (!mark) return {};
  return std::string(editor_cmd, mark) + kWorkFile;
}

bool keep_earlier_work_file() {
  if (!work_file_exists()) return true;
  const std::string kept = keep_work_file();
  if (kept.empty()) {
    reply_notice(" message.txt OF AN EARLIER REPLY CANNOT BE MOVED ASIDE - REPLY NOT STARTED ");
    return false;
  }
  reply_notice(" message.txt OF AN EARLIER REPLY KEPT IN " + kept + " ");
  return true;
}

void compose_reply(const msg_header& h, const char* rsp_path, std::span<const std::uint8_t> body,
                   int code, const char* name_line, const char* editor_cmd) {
  show_mouse(kHidePointer);
  save_screen();
  // What is at the work file's name when the reply cannot start is not ours
  // to delete.
  const bool clear = keep_earlier_work_file();
  bool abandoned = !clear;
  bool kept_in_place = !clear;
  if (clear && !std::strstr(editor_cmd, "%1")) {
    notice(" NO EXTERNAL EDITOR DEFINED ");
    abandoned = true;
  }
  if (clear && h.msg_count == 0) {
    notice(" CANNOT RESPOND TO PERSONAL E-MAIL WITH V3.0 (COMING SOON!)");
    abandoned = true;
  }
  if (!abandoned) {
    screen_panel(0, 10, 79, 14, " PLEASE ENTER A MESSAGE TITLE ", "  ESC Key To ABORT Post ", 0x04,
                 0x04, 0x04);
    cursor_to(1, 12);
    show_mouse(kShowPointer);
    char title[kTextBuffer] = "";
    int last_key = 0;
    input_line(76, title, 12, last_key);
    if (last_key != 27) {
      pc::dos::cls();
      reply_record r{};
      set_text(r.title, title);
      set_text(r.sub_name, h.sub_name);
      set_text(r.tag, kReplyTag);
      set_text(r.replied_title, h.title);
      set_text(r.replied_sender, name_line);
      const bool utf8 = locale_is_utf8();
      if (code == CMD_REPLY_QUOTE) {
        const std::string why = write_work_file(bytes_of(quote_of(body)), utf8);
        // Something put at the name since it was cleared is not written through.
        if (!why.empty() && work_file_exists()) {
          notice((" CANNOT WRITE THE QUOTE (" + why.substr(0, 40) + ") - REPLY NOT STARTED ").c_str());
          kept_in_place = true;
          abandoned = true;
        }
      }
      if (!abandoned) kept_in_place = edit_and_post(rsp_path, r, editor_command(editor_cmd), utf8);
    }
  }
  // A work file still there after a notice named it stays.
  if (!kept_in_place) pc::dos::remove_file(kWorkFile);
  show_mouse(kHidePointer);
  restore_screen();
  show_mouse(kShowPointer);
  cursor_to(1, 25);
}
