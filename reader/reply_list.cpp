// The reply list: the response file's replies, one line each.
#include "reader/reply_list.hpp"

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>
#include <vector>

#include "platform/pc/console.hpp"
#include "platform/pc/dos.hpp"
#include "platform/pc/keyboard.hpp"
#include "platform/pc/regular_file.hpp"
#include "platform/pc/video.hpp"
#include "reader/editor_run.hpp"
#include "reader/escapes.hpp"
#include "reader/format/charset.hpp"
#include "reader/format/response_file.hpp"
#include "reader/mouse_helpers.hpp"
#include "reader/pick_lists.hpp"
#include "reader/reply.hpp"
#include "reader/reply_notice.hpp"
#include "screen/screen.hpp"
#include "wnlib/wnlib.hpp"

namespace kb = pc::keyboard;
using namespace reply_keys;

namespace {

const char kListName[] = " ENTER View  E Edit  K/Del Delete  ESC Exit ";

struct Target {
  std::string rsp_path;
  std::string editor_cmd;
};
std::optional<Target> current_target;

// The whole text screen, put back after each action.
class ScreenCopy {
 public:
  ScreenCopy() {
    const auto cells = pc::video::displayed();
    cells_.assign(cells.begin(), cells.end());
  }
  void put_back() const {
    const auto cells = pc::video::displayed();
    std::copy_n(cells_.begin(), std::min(cells.size(), cells_.size()), cells.begin());
  }

 private:
  std::vector<std::uint8_t> cells_;
};

// A field as one line of the list: control bytes as blanks, a title's
// final CR (the Enter that ended it) left out.
template <std::size_t N>
std::string shown(const char (&field)[N]) {
  std::string s(field, strnlen(field, N));
  if (!s.empty() && s.back() == '\r') s.pop_back();
  for (char& c : s) {
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  }
  return s;
}

std::string list_line(std::size_t number, const reply_record& r) {
  char line[96];
  std::snprintf(line, sizeof line, " %2zu  %-28.28s  %-20.20s  %-.20s", number,
                shown(r.title).c_str(), shown(r.sub_name).c_str(), shown(r.replied_sender).c_str());
  return line;
}

// The list over the replies, the marker on `start`; the chosen reply and
// the key that chose it, or -1.
int pick_reply(const ResponseContents& contents, int start, std::uint16_t& key) {
  const int n = static_cast<int>(contents.replies.size());
  const int w = wn_createw(std::max(n, 10), 80, 2, 10, 1, 1, 10, 76, 0, 5, nullptr, kListName);
  show_mouse(kHidePointer);
  wn_openw(w);
  show_mouse(kShowPointer);
  for (int k = 0; k < n; ++k) {
    const std::string line = list_line(static_cast<std::size_t>(k + 1), contents.replies[static_cast<std::size_t>(k)].record);
    vs_printf(w, 0, 15, 0, k + 1 < n ? "%s\n" : "%s", line.c_str());
  }
  set_mouse_range(kListsRange);
  static constexpr std::uint16_t kActions[] = {kUpperE, kLowerE, kUpperK, kLowerK, kb::kDel};
  const int choice = pick_list(w, n, start, kActions, key);
  show_mouse(kHidePointer);
  wn_closew(w);
  wn_delw(w);
  show_mouse(kShowPointer);
  return choice;
}

// Enter: the record's fields, then the text as V shows a post; a key
// returns.
void view_reply(const ResponseContents& contents, std::size_t index) {
  const ResponseReply& reply = contents.replies[index];
  const reply_record& r = reply.record;
  pc::dos::cls();
  print_escape("\x1b[0m");
  print_escape("\x1b[36m");
  pc::console::print("Reply %zu/%zu: %s\n", index + 1, contents.replies.size(),
                     shown(r.title).c_str());
  print_escape("\x1b[32m");
  pc::console::print("Sub Name  : %s\n", shown(r.sub_name).c_str());
  print_escape("\x1b[35m");
  pc::console::print("Replied To: %s\n", shown(r.replied_title).c_str());
  print_escape("\x1b[31m");
  pc::console::print("Sender    : %s\n", shown(r.replied_sender).c_str());
  print_escape("\x1b[0m");
  pc::console::write("\n");
  std::string_view text(reinterpret_cast<const char*>(reply.text.data()), reply.text.size());
  if (!text.empty() && text.back() == static_cast<char>(kEndOfText)) text.remove_suffix(1);
  pc::console::write(text);
  kb_getkey();
  print_escape("\x1b[0m");
}

std::span<const std::uint8_t> without_end_byte(const std::vector<std::uint8_t>& text) {
  std::span<const std::uint8_t> s(text);
  if (!s.empty() && s.back() == kEndOfText) s = s.first(s.size() - 1);
  return s;
}

// E: the reply's text in the editor, the file rewritten with what it left.
void edit_reply(const std::string& rsp_path, const ResponseContents& contents, std::size_t index,
                const std::string& editor_cmd) {
  if (!std::strstr(editor_cmd.c_str(), "%1")) {
    reply_notice(" NO EXTERNAL EDITOR DEFINED ");
    return;
  }
  if (!keep_earlier_work_file()) return;
  const bool utf8 = locale_is_utf8();
  const std::vector<std::uint8_t>& old_text = contents.replies[index].text;
  // Whatever came to the work file's name meanwhile is not written through,
  // nor deleted.
  if (const std::string why = write_work_file(without_end_byte(old_text), utf8); !why.empty()) {
    reply_notice(" CANNOT WRITE message.txt (" + why.substr(0, 40) + ") - REPLY NOT CHANGED ");
    return;
  }
  pc::dos::cls();
  const Edited edited =
      run_editor_on_work_file(editor_command(editor_cmd.c_str()), utf8, "REPLY NOT CHANGED");
  if (edited.kind == Edited::Kind::Kept) return;
  if (edited.kind == Edited::Kind::Nothing) {
    pc::dos::remove_file(kWorkFile);
    reply_notice(" THE EDITOR LEFT NO TEXT - REPLY NOT CHANGED ");
    return;
  }
  if (edited.text != old_text) {
    const std::string failure =
        rewrite_response_file(rsp_path, contents, with_reply_text(contents, index, edited.text));
    if (!failure.empty()) {
      keep_and_tell(" REPLY NOT CHANGED (" + failure.substr(0, 32) + ")");
      return;
    }
  }
  pc::dos::remove_file(kWorkFile);
}

// Del or K: asked first; the file rewritten without the reply.
void delete_reply(const std::string& rsp_path, const ResponseContents& contents,
                  std::size_t index) {
  const std::string title = shown(contents.replies[index].record.title).substr(0, 36);
  if (!ask_yes_no(" DELETE REPLY " + std::to_string(index + 1) + " \"" + title + "\"? (Y/N) ")) {
    return;
  }
  const std::string failure =
      rewrite_response_file(rsp_path, contents, without_reply(contents, index));
  if (!failure.empty()) reply_notice(" REPLY NOT DELETED (" + failure.substr(0, 50) + ") ");
}

// Why a file that is not replies alone cannot be changed.
std::string damage_notice(const std::string& rsp_path, const ResponseContents& contents) {
  const std::string name = pc::base_name(rsp_path);
  if (!contents.rest.empty()) {
    return " " + name + " CANNOT BE CHANGED: " + std::to_string(contents.rest.size()) +
           " BYTES AT ITS END ARE NO REPLY ";
  }
  return " " + name + " CANNOT BE CHANGED: ITS LAST REPLY IS CUT SHORT ";
}

}  // namespace

ReplyListTarget::ReplyListTarget(const char* rsp_path, const char* editor_cmd) {
  current_target = Target{rsp_path, editor_cmd};
}

ReplyListTarget::~ReplyListTarget() { current_target.reset(); }

void show_reply_list() {
  if (!current_target) return;
  const Target target = *current_target;
  show_reply_list(target.rsp_path, target.editor_cmd.c_str());
}

void show_reply_list(const std::string& rsp_path, const char* editor_cmd) {
  show_mouse(kHidePointer);
  const ScreenCopy before;
  const std::string editor = editor_cmd;
  bool damage_told = false;
  for (int start = 0;;) {
    std::string error;
    const std::optional<ResponseContents> contents = read_response_file(rsp_path, error);
    if (!contents) {
      reply_notice(" REPLIES CANNOT BE READ (" + error.substr(0, 50) + ") ");
      break;
    }
    if (contents->replies.empty()) {
      reply_notice(is_whole(*contents) ? " NO REPLIES WRITTEN TO THIS PACKET YET "
                                       : damage_notice(rsp_path, *contents));
      break;
    }
    const bool whole = is_whole(*contents);
    if (!whole && !damage_told) {
      reply_notice(damage_notice(rsp_path, *contents), " ITS REPLIES CAN BE READ ");
      before.put_back();
      damage_told = true;
    }
    std::uint16_t key = 0;
    const int choice = pick_reply(*contents, start, key);
    if (choice < 0) break;
    start = choice;
    const auto index = static_cast<std::size_t>(choice);
    show_mouse(kHidePointer);
    if (key == kb::kEnter) {
      view_reply(*contents, index);
    } else if (!whole) {
      reply_notice(damage_notice(rsp_path, *contents));
    } else if (key == kUpperE || key == kLowerE) {
      edit_reply(rsp_path, *contents, index, editor);
    } else {
      delete_reply(rsp_path, *contents, index);
    }
    before.put_back();
    show_mouse(kShowPointer);
  }
  before.put_back();
  show_mouse(kShowPointer);
  cursor_to(1, 25);
}
