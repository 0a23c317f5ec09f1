#include "platform/terminal/term_check.hpp"

#include <string_view>

// Last: it defines every capability name as a macro.
#include <term.h>

namespace pc {
namespace {

std::string cannot_move(std::string_view term) {
  return "the terminal type \"" + std::string(term) +
         "\" cannot move the cursor (its terminfo entry has no cup), so the screen cannot be shown";
}

// The entry of `term` has cursor addressing; nullopt when terminfo has no
// entry for it. The entry is read for the question only and let go again.
std::optional<bool> has_cursor_addressing(const char* term, int fd) {
  TERMINAL* const before = cur_term;
  int err = 0;
  if (setupterm(term, fd, &err) != 0) {
    if (err == 1) return false;  // a hardcopy terminal
    return std::nullopt;
  }
  const char* cup = tigetstr("cup");
  const bool has = cup != nullptr && cup != reinterpret_cast<const char*>(-1) && *cup != '\0';
  del_curterm(cur_term);
  set_curterm(before);
  return has;
}

}  // namespace

std::optional<std::string> why_terminal_unusable(const char* term, int fd) {
  if (term == nullptr || *term == '\0') {
    return "TERM is not set, so the terminal's type is unknown and the screen cannot be shown "
           "(set TERM, for example TERM=xterm-256color)";
  }
  const std::string_view name = term;
  if (name == "dumb") return cannot_move(name);
  if (has_cursor_addressing(term, fd) == false) return cannot_move(name);
  return std::nullopt;
}

}  // namespace pc
