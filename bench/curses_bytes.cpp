// Bytes for the same frames from the frame writer and from curses itself
// (ncursesw, newterm on xterm-256color, idlok and scrollok on, as a curses
// program would set them), per frame after the first:
//   BM_Bytes/down     a reader's window of prose scrolled line by line
//   BM_Bytes/pgdn     the window a page on
//   BM_Bytes/repaint  the whole screen again (curses: clearok)
//   BM_Bytes/menu     a menu bar whose highlight moves item by item
//   BM_Bytes/next     the message screen, short message after message
// Counters: ours, curses, and ours / curses (the goal: at most 1).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <clocale>
#include <cstdio>
#include <string>
#include <vector>

#include "bench/reader_frames.hpp"
#include "platform/pc/cp437.hpp"
#include "support/vt_screen.hpp"

// Last: it defines macros with plain names (move, clear, ...).
#include <curses.h>

namespace {

using pc::Frame;

// curses on an xterm-256color of 25 x 80 that writes to a file.
class Curses {
 public:
  Curses() {
    std::setlocale(LC_ALL, "C.UTF-8");  // the glyphs go out as UTF-8
    setenv("LINES", "25", 1);
    setenv("COLUMNS", "80", 1);
    out_ = std::tmpfile();
    in_ = std::fopen("/dev/null", "r");
    screen_ = newterm("xterm-256color", out_, in_);
    set_term(screen_);
    start_color();
    idlok(stdscr, TRUE);
    scrollok(stdscr, TRUE);
    curs_set(0);
  }
  ~Curses() {
    endwin();
    delscreen(screen_);
    std::fclose(out_);
    std::fclose(in_);
  }
  Curses(const Curses&) = delete;
  Curses& operator=(const Curses&) = delete;

  // The bytes curses sends to show f; a full repaint when `repaint`.
  std::string show(const Frame& f, bool repaint) {
    for (int r = 0; r < f.rows; ++r) {
      for (int c = 0; c < f.cols; ++c) put(r, c, f.cells[f.index(r, c)], r == f.rows - 1 && c == f.cols - 1);
    }
    if (repaint) clearok(curscr, TRUE);
    wnoutrefresh(stdscr);
    doupdate();
    std::fflush(out_);
    const long now = std::ftell(out_);
    std::string sent(static_cast<std::size_t>(now - written_), '\0');
    std::fseek(out_, written_, SEEK_SET);
    const std::size_t got = std::fread(sent.data(), 1, sent.size(), out_);
    sent.resize(got);
    std::fseek(out_, now, SEEK_SET);
    written_ = now;
    return sent;
  }

 private:
  // PC colour order to ANSI order, with the bright bit kept.
  static short ansi(int colour) {
    constexpr short kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
    return static_cast<short>(kAnsi[colour & 7] + (colour & 8));
  }
  short pair_of(std::uint8_t attr) {
    const int fg = attr & 0x0F, bg = (attr >> 4) & 7;
    const auto pair = static_cast<short>(1 + fg * 8 + bg);
    if (!made_[static_cast<std::size_t>(pair)]) {
      init_pair(pair, ansi(fg), ansi(bg));
      made_[static_cast<std::size_t>(pair)] = true;
    }
    return pair;
  }
  void put(int row, int col, std::uint16_t cell, bool last) {
    const auto attr = static_cast<std::uint8_t>(cell >> 8);
    wchar_t text[2] = {static_cast<wchar_t>(pc::cp437_to_unicode(static_cast<std::uint8_t>(cell & 0xFF))), 0};
    cchar_t cc;
    setcchar(&cc, text, (attr & 0x80) ? A_BLINK : A_NORMAL, pair_of(attr), nullptr);
    if (last) {
      mvins_wch(row, col, &cc);  // adding it would scroll the window
    } else {
      mvadd_wch(row, col, &cc);
    }
  }

  FILE* out_ = nullptr;
  FILE* in_ = nullptr;
  SCREEN* screen_ = nullptr;
  long written_ = 0;
  std::vector<bool> made_ = std::vector<bool>(1 + 16 * 8, false);
};

// A menu bar of four items, the highlight on `item`.
Frame menu(int item) {
  Frame f;
  f.rows = 25;
  f.cols = 80;
  f.cells.assign(25 * 80, 0x0720);
  constexpr const char* kItems[] = {" READ MESSAGES ", "  EXIT TO DOS  ", "   INFORMATION  ",
                                    "  CONFIGURATION "};
  constexpr int kColumns[] = {1, 20, 45, 63};
  for (int i = 0; i < 4; ++i) {
    for (int k = 0; kItems[i][k] != 0; ++k) {
      bench::ReaderFrames::put(f, kColumns[i] + k, 1, static_cast<std::uint8_t>(kItems[i][k]),
                               i == item ? 0x03 : 0x04);
    }
  }
  for (int c = 0; c < 80; ++c) bench::ReaderFrames::put(f, c, 3, 0xDB, 0x01);
  return f;
}

// Both terminals show the frame's glyphs (the comparison is of equals).
bool shows(const testing_pc::VtScreen& vt, const Frame& f) {
  for (int r = 0; r < f.rows; ++r) {
    for (int c = 0; c < f.cols; ++c) {
      const std::string text = vt.cell(c, r).text.empty() ? " " : vt.cell(c, r).text;
      if (text != pc::cp437_utf8(static_cast<std::uint8_t>(f.cells[f.index(r, c)] & 0xFF))) return false;
    }
  }
  return true;
}

void BM_Bytes(benchmark::State& state, const std::vector<Frame>& frames, bool repaint) {
  for (auto _ : state) {
    pc::FrameWriter writer;
    Curses curses;
    testing_pc::VtScreen our_vt(25, 80), their_vt(25, 80);
    our_vt.feed(writer.update(frames[0]));
    their_vt.feed(curses.show(frames[0], false));
    double ours = 0, theirs = 0;
    for (std::size_t i = 1; i < frames.size(); ++i) {
      if (repaint) writer.invalidate();
      const std::string a = writer.update(frames[i]), b = curses.show(frames[i], repaint);
      our_vt.feed(a);
      their_vt.feed(b);
      if (!shows(our_vt, frames[i]) || !shows(their_vt, frames[i])) {
        return state.SkipWithError(("a terminal does not show frame " + std::to_string(i)).c_str());
      }
      ours += static_cast<double>(a.size());
      theirs += static_cast<double>(b.size());
    }
    const auto n = static_cast<double>(frames.size() - 1);
    state.counters["ours_per_frame"] = ours / n;
    state.counters["curses_per_frame"] = theirs / n;
    state.counters["ratio"] = theirs > 0 ? ours / theirs : 0;
  }
}

const bool registered = [] {
  static const bench::ReaderFrames reader;
  static const std::vector<Frame> down = reader.road(1), pgdn = reader.road(16), repaint = reader.road(40);
  static const std::vector<Frame> next = reader.messages(1, bench::ReaderFrames::kMessages);
  static const std::vector<Frame> menus = {menu(0), menu(1), menu(2), menu(3), menu(2), menu(1), menu(0)};
  const auto add = [](const char* name, const std::vector<Frame>& frames, bool full) {
    benchmark::RegisterBenchmark(name, [&frames, full](benchmark::State& s) {
      BM_Bytes(s, frames, full);
    })->Iterations(1);
  };
  add("BM_Bytes/down", down, false);
  add("BM_Bytes/pgdn", pgdn, false);
  add("BM_Bytes/repaint", repaint, true);
  add("BM_Bytes/menu", menus, false);
  add("BM_Bytes/next", next, false);
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
