// Help box and command interpreter; both put the reader screen back.
#include "reader/help_shell.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cstring>
#include <string>
#include <string_view>

#include "platform/pc/console.hpp"
#include "platform/pc/dos.hpp"
#include "platform/pc/keyboard.hpp"
#include "platform/pc/spawn.hpp"
#include "reader/escapes.hpp"
#include "reader/mouse_helpers.hpp"
#include "reader/notice.hpp"
#include "reader/screen_save.hpp"
#include "screen/screen.hpp"
#include "wnlib/wnlib.hpp"

namespace {

constexpr const char* kHelpLines[14] = {
    "                                          ",
    " (D)OS Shell                              ",
    " (Q)uit To Main Menu                      ",
    " (A)uto Answer to Key Post                ",
    " ALT+A  Answer to Key Post w/ Old Message ",
    " (V)iew ANSI Post Mode                    ",
    " F1 = Available Subs                      ",
    " F2 = Message Titles                      ",
    " F3 = to Go Back 1 Post                   ",
    " PLUS(+) / MINUS(-) For Forward/Back      ",
    " SPACEBAR to Skip to Next Conference      ",
    " ENTER Key For Next Message               ",
    " ARROW Keys to Scroll POST Window         ",
    "                                          ",
};

// The second box, H while the first shows: the keys added since.
constexpr const char* kMoreHelpLines[14] = {
    "                                          ",
    " / = Search Titles, Names and Messages    ",
    " n = Search Again, SHIFT+N = Backward     ",
    " (S)ave Message to a Text File            ",
    " (R)eplies Written: List, Edit, Delete    ",
    " PLUS(+) / MINUS(-) of Main Keyboard Too  ",
    " MOUSE WHEEL to Scroll POST Window        ",
    " CTRL+Z to Suspend, fg to Return          ",
    "                                          ",
    " From the Command Line:                   ",
    "  quillpak PACKET        Read One Packet  ",
    "  quillpak --export=mbox PACKET           ",
    "  quillpak --help        All the Options  ",
    "                                          ",
};

void help_box(const char* caption, const char* const (&lines)[14]) {
  screen_panel(17, 7, 60, 22, caption, " ANY KEY TO RETURN ", 0x1F, 0x1B, 0x1B);
  for (int i = 0; i < 14; ++i) screen_puts(lines[i], 18, 8 + i, 0x1F);
  cursor_to(1, 25);
}

bool is_help_key(std::uint16_t key) {
  return key == pc::keyboard::kUpperH || key == pc::keyboard::kLowerH;
}

constexpr const char kPrompt[] = "Quillpak=> $p$g";
// The same prompt for a POSIX shell: $p as the directory, $g as >.
constexpr const char kPosixPrompt[] = "Quillpak=> ${PWD}>";

// The interpreter: COMSPEC, else SHELL, else /bin/sh.
std::string interpreter() {
  if (auto c = pc::dos::get_env("COMSPEC"); c && !c->empty()) return *c;
  if (auto s = pc::dos::get_env("SHELL"); s && !s->empty()) return *s;
  return "/bin/sh";
}

bool is_bash(std::string_view shell) {
  const std::size_t slash = shell.rfind('/');
  return shell.substr(slash == std::string_view::npos ? 0 : slash + 1) == "bash";
}

// A start-up file for bash that reads the usual ones first and then sets
// the prompt, which they would otherwise replace. Removed with the object.
class BashStartFile {
 public:
  BashStartFile() {
    const std::string tmp = pc::dos::get_env("TMPDIR").value_or("");
    path_ = (tmp.empty() ? std::string("/tmp") : tmp) + "/quillpak-bashrc-XXXXXX";
    const int fd = ::mkostemp(path_.data(), O_CLOEXEC);
    if (fd < 0) {
      path_.clear();
      return;
    }
    const std::string text = std::string(
        "[ -r /etc/bash.bashrc ] && . /etc/bash.bashrc\n"
        "[ -r ~/.bashrc ] && . ~/.bashrc\n"
        "PS1='") + kPosixPrompt + "'\n";
    const bool written = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    if (!written) remove();
  }
  ~BashStartFile() { remove(); }
  BashStartFile(const BashStartFile&) = delete;
  BashStartFile& operator=(const BashStartFile&) = delete;

  // Empty when the file could not be made.
  const std::string& path() const { return path_; }

 private:
  void remove() {
    if (!path_.empty()) ::unlink(path_.c_str());
    path_.clear();
  }
  std::string path_;
};

// Runs the shell; bash with our start-up file, any other with the prompt
// in the environment only.
pc::spawn::Result run_shell(const std::string& shell) {
  if (!is_bash(shell)) return pc::spawn::program(shell, {shell});
  const BashStartFile start;
  if (start.path().empty()) return pc::spawn::program(shell, {shell});
  return pc::spawn::program(shell, {shell, "--rcfile", start.path()});
}

// The shell could not be run at all.
void failure_notice(const std::string& shell, const pc::spawn::Result& ran) {
  const std::string why = ran.exec_error ? std::strerror(ran.exec_error) : "no process";
  notice(notice_naming("CANNOT RUN THE SHELL ", shell, " (" + why + ")"));
}

}  // namespace

void show_help() {
  show_mouse(kHidePointer);
  print_escape("\x1b[0m");
  save_screen();
  help_box(" Quillpak HELP ", kHelpLines);
  if (is_help_key(kb_getkey())) {
    help_box(" Quillpak HELP: MORE KEYS ", kMoreHelpLines);
    kb_getkey();
  }
  screen_clear(17, 7, 60, 22);
  restore_screen();
  show_mouse(kShowPointer);
}

void dos_shell() {
  show_mouse(kHidePointer);
  save_screen();
  pc::dos::cls();
  pc::console::write("Type EXIT<- to Return to Quillpak\n");
  pc::dos::put_env(std::string("PROMPT=") + kPrompt);
  pc::dos::put_env(std::string("PS1=") + kPosixPrompt);
  const std::string shell = interpreter();
  const pc::spawn::Result ran = run_shell(shell);
  if (ran.exec_error != 0 || ran.status < 0) failure_notice(shell, ran);
  restore_screen();
  cursor_to(1, 25);
  // The child has its own current directory: nothing of ours to put back.
  show_mouse(kShowPointer);
}
