// A second view of a pty session's output, for programs that repeat
// characters with REP (CSI n b), as curses does on xterm-256color: the
// emulator under the harness (libvterm 0.1.4) leaves the cursor in the
// pending-wrap state after a REP that ends one column before the right
// margin, so the next character goes to the next row and the screen
// scrolls, where a terminal writes it in the last column. This view feeds
// its own emulator with a cursor step back and forth after each REP, which
// clears that state and leaves the cursor where it was (only a REP that
// fills a row to the margin and is followed by more text, which curses
// never sends, would come out differently).
#pragma once
#include <string>
#include <string_view>

#include "support/pty_terminal.hpp"

namespace bench {

// The filter alone: bytes in, the same bytes out with "\x1b[D\x1b[C" after
// each REP; an escape sequence may be split between calls.
class RepCursorFix {
 public:
  std::string filter(std::string_view bytes);

 private:
  enum class State { Text, Escape, Csi } state_ = State::Text;
  bool plain_csi_ = true;  // no private marker or intermediate byte
};

class SessionView {
 public:
  explicit SessionView(testing_pc::PtyTerminal& t, int rows = 25, int cols = 80) : t_(t), vt_(rows, cols) {}

  testing_pc::PtyTerminal& terminal() { return t_; }
  // Marks the terminal's output (PtyTerminal::mark) after taking what came before.
  void mark();
  const testing_pc::VtScreen& screen();

 private:
  void catch_up();

  testing_pc::PtyTerminal& t_;
  testing_pc::VtScreen vt_;
  RepCursorFix fix_;
  std::size_t fed_ = 0;  // bytes since the terminal's mark already fed
};

}  // namespace bench
