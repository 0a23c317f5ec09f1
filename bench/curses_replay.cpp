// ncurses replaying frames on a pty; the bytes it writes, counted.
#ifndef NCURSES_WIDECHAR
#define NCURSES_WIDECHAR 1
#endif
#include "bench/curses_replay.hpp"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <clocale>
#include <cwchar>

namespace bench {
namespace {

constexpr int kPcColours = 16, kPcBackgrounds = 8;

// The code point of a cell's UTF-8 glyph; a blank for an empty cell.
wchar_t code_point(const std::string& s) {
  if (s.empty()) return L' ';
  std::mbstate_t st{};
  wchar_t wc = L' ';
  const std::size_t n = std::mbrtowc(&wc, s.data(), s.size(), &st);
  return (n == static_cast<std::size_t>(-1) || n == static_cast<std::size_t>(-2)) ? L'?' : wc;
}

attr_t attrs_of(const testing_pc::VtScreen::Cell& c) {
  attr_t a = A_NORMAL;
  if (c.bold) a |= A_BOLD;
  if (c.blink) a |= A_BLINK;
  if (c.reverse) a |= A_REVERSE;
  if (c.underline) a |= A_UNDERLINE;
  return a;
}

}  // namespace

ScreenFrame frame_of(const testing_pc::VtScreen& v) {
  ScreenFrame f;
  f.rows = v.rows();
  f.cols = v.cols();
  f.cells.reserve(static_cast<std::size_t>(f.rows) * f.cols);
  for (int r = 0; r < f.rows; ++r) {
    for (int c = 0; c < f.cols; ++c) f.cells.push_back(v.cell(c, r));
  }
  const testing_pc::VtScreen::Cursor cur = v.cursor();
  f.cursor_col = cur.col;
  f.cursor_row = cur.row;
  f.cursor_visible = cur.visible;
  return f;
}

int cells_differing(const ScreenFrame& a, const ScreenFrame& b) {
  int n = 0;
  for (std::size_t i = 0; i < a.cells.size() && i < b.cells.size(); ++i) {
    const auto& x = a.cells[i];
    const auto& y = b.cells[i];
    const bool same_text = x.text == y.text || (x.text.empty() && y.text == " ") || (x.text == " " && y.text.empty());
    n += !same_text || x.fg != y.fg || x.bg != y.bg || x.bold != y.bold || x.blink != y.blink ||
         x.reverse != y.reverse || x.underline != y.underline;
  }
  return n;
}

CursesReplay::CursesReplay(int rows, int cols, const char* term) : vt_(rows, cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  if (openpty(&master_, &slave_, nullptr, nullptr, &ws) != 0) return;
  fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
  std::setlocale(LC_ALL, "C.UTF-8");  // glyphs go out as UTF-8, as ours do
  unsetenv("LINES");
  unsetenv("COLUMNS");
  out_ = fdopen(dup(slave_), "w");
  in_ = fdopen(dup(slave_), "r");
  if (!out_ || !in_) return;
  screen_ = newterm(term, out_, in_);
  if (!screen_) return;
  set_term(screen_);
  cbreak();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  idlok(stdscr, TRUE);
  scrollok(stdscr, TRUE);
  start_color();
  use_default_colors();
  for (int bg = 0; bg < kPcBackgrounds; ++bg) {
    for (int fg = 0; fg < kPcColours; ++fg) {
      init_pair(static_cast<short>(1 + bg * kPcColours + fg), static_cast<short>(fg), static_cast<short>(bg));
    }
  }
  next_pair_ = 1 + kPcBackgrounds * kPcColours;
  drain();
}

CursesReplay::~CursesReplay() {
  if (screen_) {
    endwin();
    delscreen(screen_);
  }
  if (out_) fclose(out_);
  if (in_) fclose(in_);
  if (slave_ >= 0) close(slave_);
  if (master_ >= 0) close(master_);
}

// The pair of a foreground and background as the emulator reports them:
// palette indexes, -1 for the terminal's default.
short CursesReplay::pair_for(int fg, int bg) {
  if (fg == -1 && bg == -1) return 0;
  if (fg >= 0 && fg < kPcColours && bg >= 0 && bg < kPcBackgrounds) {
    return static_cast<short>(1 + bg * kPcColours + fg);
  }
  const int key = (fg + 1) * 512 + (bg + 1);
  for (const auto& [k, pair] : extra_pairs_) {
    if (k == key) return pair;
  }
  const short pair = next_pair_++;
  init_pair(pair, static_cast<short>(fg), static_cast<short>(bg));
  extra_pairs_.emplace_back(key, pair);
  return pair;
}

std::size_t CursesReplay::draw(const ScreenFrame& f) {
  if (!screen_) return 0;
  set_term(screen_);
  const int rows = std::min(f.rows, LINES), cols = std::min(f.cols, COLS);
  for (int r = 0; r < rows; ++r) {
    for (int c = 0; c < cols; ++c) {
      const auto& cell = f.cells[static_cast<std::size_t>(r) * f.cols + c];
      const wchar_t wc[2] = {code_point(cell.text), L'\0'};
      cchar_t cc;
      setcchar(&cc, wc, attrs_of(cell), pair_for(cell.fg, cell.bg), nullptr);
      // The last cell is inserted: adding it would move the cursor past the
      // corner, and with scrollok on the window would scroll.
      if (r == rows - 1 && c == cols - 1) {
        mvwins_wch(stdscr, r, c, &cc);
      } else {
        mvwadd_wch(stdscr, r, c, &cc);
      }
    }
  }
  curs_set(f.cursor_visible ? 1 : 0);
  leaveok(stdscr, f.cursor_visible ? FALSE : TRUE);
  if (f.cursor_visible) wmove(stdscr, f.cursor_row, f.cursor_col);
  wrefresh(stdscr);
  return drain();
}

// Takes what curses wrote: everything until the pty has been quiet a moment.
std::size_t CursesReplay::drain() {
  std::size_t total = 0;
  char buf[65536];
  for (;;) {
    pollfd p{master_, POLLIN, 0};
    if (poll(&p, 1, 20) <= 0) return total;
    const ssize_t n = read(master_, buf, sizeof buf);
    if (n <= 0) return total;
    vt_.feed(fix_.filter(std::string_view(buf, static_cast<std::size_t>(n))));
    total += static_cast<std::size_t>(n);
  }
}

}  // namespace bench
