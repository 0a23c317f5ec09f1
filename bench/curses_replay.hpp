// Frames drawn by ncurses itself on a pty of its own: the bytes curses
// sends for the same screens, to set beside ours. The screen is a newterm
// on the slave side of a second pty pair (the same terminfo entry, idlok
// and scrollok on, the 16 x 8 PC colours as colour pairs); each frame is
// put cell by cell with its glyph and attributes, then refresh(); the
// bytes that come out of the master side are counted and fed to a
// terminal emulator, so that the replay can be checked against the frame.
#pragma once
#include <string>
#include <vector>

#include "bench/session_view.hpp"
#include "support/vt_screen.hpp"

struct screen;

namespace bench {

// A screen as the emulator shows it: the cells row by row and the cursor.
struct ScreenFrame {
  int rows = 0, cols = 0;
  std::vector<testing_pc::VtScreen::Cell> cells;
  int cursor_col = 0, cursor_row = 0;
  bool cursor_visible = false;
};

ScreenFrame frame_of(const testing_pc::VtScreen& v);

// Cells of a and b that differ (text, colours or attributes).
int cells_differing(const ScreenFrame& a, const ScreenFrame& b);

class CursesReplay {
 public:
  explicit CursesReplay(int rows = 25, int cols = 80, const char* term = "xterm-256color");
  ~CursesReplay();
  CursesReplay(const CursesReplay&) = delete;
  CursesReplay& operator=(const CursesReplay&) = delete;

  bool ok() const { return screen_ != nullptr; }
  // Draws the frame and refreshes; the bytes curses wrote for it.
  std::size_t draw(const ScreenFrame& f);
  // What the emulator fed with curses' bytes shows now.
  ScreenFrame shown() const { return frame_of(vt_); }

 private:
  short pair_for(int fg, int bg);
  std::size_t drain();

  int master_ = -1, slave_ = -1;
  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  ::screen* screen_ = nullptr;
  testing_pc::VtScreen vt_;
  RepCursorFix fix_;  // curses repeats characters
  short next_pair_ = 0;
  std::vector<std::pair<int, short>> extra_pairs_;  // (fg, bg) key to pair, beyond the PC ones
};

}  // namespace bench
