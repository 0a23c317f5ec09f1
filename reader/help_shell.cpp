// Help box and command interpreter; both put the reader screen back.
#include "reader/help_shell.hpp"

#include <string>

#include "platform/pc/console.hpp"
#include "platform/pc/dos.hpp"
#include "platform/pc/spawn.hpp"
#include "reader/escapes.hpp"
#include "reader/mouse_helpers.hpp"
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

constexpr const char kPrompt[] = "Quillpak=> $p$g";

// The interpreter: COMSPEC, else SHELL, else /bin/sh.
std::string interpreter() {
  if (auto c = pc::dos::get_env("COMSPEC"); c && !c->empty()) return *c;
  if (auto s = pc::dos::get_env("SHELL"); s && !s->empty()) return *s;
  return "/bin/sh";
}

}  // namespace

void show_help() {
  show_mouse(kHidePointer);
  print_escape("\x1b[0m");
  save_screen();
  screen_panel(17, 7, 60, 22, " Quillpak HELP ", " ANY KEY TO RETURN ", 0x1F, 0x1B, 0x1B);
  for (int i = 0; i < 14; ++i) screen_puts(kHelpLines[i], 18, 8 + i, 0x1F);
  cursor_to(1, 25);
  kb_getkey();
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
  // A POSIX shell reads PS1: the same prompt, $p as the directory, $g as >.
  pc::dos::put_env("PS1=Quillpak=> ${PWD}>");
  const std::string shell = interpreter();
  pc::spawn::program(shell, {shell});
  restore_screen();
  cursor_to(1, 25);
  // The child has its own current directory: nothing of ours to put back.
  show_mouse(kShowPointer);
}
