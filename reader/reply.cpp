// Composing a reply and appending it to the response file.
#include "reader/reply.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "platform/pc/dos.hpp"
#include "platform/pc/file.hpp"
#include "platform/pc/keyboard.hpp"
#include "platform/pc/spawn.hpp"
#include "reader/commands.hpp"
#include "reader/format/body_markup.hpp"
#include "reader/format/response_file.hpp"
#include "reader/input_line.hpp"
#include "reader/mouse_helpers.hpp"
#include "reader/screen_save.hpp"
#include "screen/screen.hpp"
#include "wnlib/wnlib.hpp"

namespace {

// A shell reports a child ended by signal n as status 128 + n.
constexpr int kSignalled = 128;

template <std::size_t N>
void set_text(char (&dst)[N], const char* src) {
  const std::size_t n = strnlen(src, N - 1);
  std::memcpy(dst, src, n);
  dst[n] = '\0';
}

void notice(const char* text) {
  screen_panel(0, 10, 79, 14, "", "", 0x04, 0x04, 0x04);
  screen_centre(text, 12, 0x1F);
  kb_getkey();
}

bool write_quote(std::span<const std::uint8_t> body) {
  auto f = pc::File::open(kWorkFile, pc::File::Mode::Create);
  if (!f) return false;
  const std::string q = quote_of(body);
  return f->write({reinterpret_cast<const std::uint8_t*>(q.data()), q.size()});
}

bool work_file_exists() {
  struct stat st {};
  return ::lstat(kWorkFile, &st) == 0;
}

// What the editor left in the work file: its text (empty when there is no
// work file or nothing in it), or why it cannot be read. Only a regular
// file is opened: reading a FIFO would wait for ever.
struct WorkText {
  std::vector<std::uint8_t> text;
  std::string error;
};

WorkText read_work_file() {
  struct stat st {};
  if (::stat(kWorkFile, &st) != 0) {
    if (errno == ENOENT) return {};
    return {{}, std::strerror(errno)};
  }
  if (!S_ISREG(st.st_mode)) return {{}, std::string(kWorkFile) + " is not a file"};
  auto f = pc::File::open(kWorkFile, pc::File::Mode::Read);
  if (!f) return {{}, std::strerror(errno)};
  const std::int64_t len = f->length();
  if (len <= 0) return {};
  std::vector<std::uint8_t> text(static_cast<std::size_t>(len));
  const long got = f->read(text);
  if (got < 0) return {{}, std::strerror(errno)};
  text.resize(static_cast<std::size_t>(got));
  if (!text.empty() && text.back() != kEndOfText) text.push_back(kEndOfText);
  return {std::move(text), {}};
}

// Keeps message.txt under a free name message.NNN; that name, or
// message.txt itself when no rename works.
std::string keep_work_file() {
  char name[16];
  for (int n = 1; n <= 999; ++n) {
    std::snprintf(name, sizeof name, "message.%03d", n);
    if (pc::dos::file_stamp(name)) continue;
    if (std::rename(kWorkFile, name) == 0) return name;
  }
  return kWorkFile;
}

// Keeps the work file aside and says where: lead, then " - TEXT KEPT IN
// name". True when no free name took it, so it must stay as it is.
bool keep_and_tell(const std::string& lead) {
  const std::string kept = keep_work_file();
  notice((lead + " - TEXT KEPT IN " + kept + " ").c_str());
  return kept == kWorkFile;
}

// Posts what the editor wrote, or keeps it aside with a notice when the
// editor did not finish or its text cannot be read or appended. True when
// the work file must stay where it is.
bool post_or_keep(const pc::spawn::Result& ran, const char* rsp_path, const reply_record& r) {
  if (ran.status > kSignalled) {
    const std::string lead = " EDITOR ENDED BY SIGNAL " + std::to_string(ran.status - kSignalled);
    if (work_file_exists()) return keep_and_tell(lead);
    notice((lead + " - REPLY NOT SAVED ").c_str());
    return false;
  }
  const WorkText work = read_work_file();
  std::string failure = work.error;
  if (failure.empty() && !work.text.empty()) failure = append_reply(rsp_path, r, work.text);
  if (failure.empty()) return false;
  return keep_and_tell(" REPLY NOT SAVED (" + failure.substr(0, 32) + ")");
}

}  // namespace

std::string editor_command(const char* editor_cmd) {
  const char* mark = std::strstr(editor_cmd, "%1");
  if (!mark) return {};
  return std::string(editor_cmd, mark) + kWorkFile;
}

void compose_reply(const msg_header& h, const char* rsp_path, std::span<const std::uint8_t> body,
                   int code, const char* name_line, const char* editor_cmd) {
  show_mouse(kHidePointer);
  save_screen();
  bool abandoned = false;
  bool kept_in_place = false;
  if (!std::strstr(editor_cmd, "%1")) {
    notice(" NO EXTERNAL EDITOR DEFINED ");
    abandoned = true;
  }
  if (h.msg_count == 0) {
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
      if (code == CMD_REPLY_QUOTE) write_quote(body);
      const pc::spawn::Result ran = pc::spawn::shell_command(editor_command(editor_cmd));
      kept_in_place = post_or_keep(ran, rsp_path, r);
    }
  }
  // A work file still there after a notice named it stays (no free name).
  if (!kept_in_place) pc::dos::remove_file(kWorkFile);
  show_mouse(kHidePointer);
  restore_screen();
  show_mouse(kShowPointer);
  cursor_to(1, 25);
}
