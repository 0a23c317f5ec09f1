// Scrolling a virtual screen inside its block of cells: every result is the
// one of moving each row up one at a time, whatever the size, however often,
// with or without memory for a larger block, through zoom and copies.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "support/wn_fixture.hpp"
#include "wn_testkit.hpp"
#include "wnlib/wnlib.hpp"

namespace {

using namespace testing_pc;
using namespace wn_testkit;

// The virtual screen as a plain array, scrolled by the plain rule: each row
// of the rectangle moved up by one, `count` times, the foot row blanked.
struct Model {
  int rows, cols;
  std::vector<vs_cell> cells;

  Model(int r, int c) : rows(r), cols(c), cells(wn_area(r, c), vs_cell{0, 0x0F}) {}
  vs_cell& at(int col, int row) { return cells[wn_cellindex(col, row, cols)]; }
  void delrow(int x1, int y1, int x2, int y2, int count, vs_cell blank) {
    for (int i = 0; i < count; ++i) {
      for (int r = y1; r < y2; ++r) {
        for (int c = x1; c <= x2; ++c) at(c, r) = at(c, r + 1);
      }
      for (int c = x1; c <= x2; ++c) at(c, y2) = blank;
    }
  }
};

std::uint8_t attribute(int fg, int bg) { return static_cast<std::uint8_t>(bg << 4 | fg); }

class BlockTest : public WnTest {
 protected:
  void SetUp() override {
    WnTest::SetUp();
    init_as_reader();
  }
  // An open window on a rows x cols virtual screen, pane at most 10 x 60.
  static int window(int rows, int cols) {
    const int h = wn_createw(rows, cols, 3, 2, 1, 1, std::min(rows, 10), std::min(cols, 60), 0, 5,
                             nullptr, nullptr);
    wn_openw(h);
    return h;
  }
  static wn_tile& tile(int w) { return *wn_table[w]->tiles[0]; }

  // The virtual screen and the pane on the screen both show the model.
  static void expect_same(int w, Model& m, const std::string& when) {
    const wn_tile& t = tile(w);
    ASSERT_EQ(t.vsrows, m.rows);
    for (int r = 1; r <= m.rows; ++r) {
      for (int c = 1; c <= m.cols; ++c) {
        ASSERT_TRUE(vcell(w, 0, c, r) == m.at(c, r)) << when << ": cell " << c << "," << r;
      }
    }
    const wn_record& rec = *wn_table[w];
    const auto screen = snapshot();
    for (int r = 0; r < t.height; ++r) {
      for (int c = 0; c < rec.width; ++c) {
        const vs_cell shown = screen[wn_cellindex(rec.x + 1 + c, rec.y + 1 + r, 80)];
        ASSERT_TRUE(shown == m.at(t.viewcol + c, t.viewrow + r))
            << when << ": screen " << c << "," << r;
      }
    }
  }

  // Random cells, line feeds on the last row, whole and partial deletes.
  static void run_random(int w, Model& m, std::mt19937& rng, int steps) {
    auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
    for (int step = 0; step < steps; ++step) {
      const int fg = pick(0, 15), bg = pick(0, 7);
      const int what = pick(0, 9);
      if (what < 3) {
        const int col = pick(1, m.cols), row = pick(1, m.rows);
        const auto ch = static_cast<std::uint8_t>(pick(1, 255));
        ASSERT_EQ(vs_putc(w, 0, col, row, fg, bg, ch), 0);
        m.at(col, row) = {ch, attribute(fg, bg)};
      } else if (what < 6) {
        vs_locatecur(w, 0, pick(1, m.cols), m.rows);
        ASSERT_EQ(vs_printf(w, 0, fg, bg, "\n"), 0);
        m.delrow(1, 1, m.cols, m.rows, 1, {' ', 0x00});
      } else if (what < 8) {
        const int count = pick(0, m.rows + 2);
        ASSERT_EQ(vs_delrow(w, 0, 1, 1, m.cols, m.rows, count, fg, bg), 0);
        m.delrow(1, 1, m.cols, m.rows, count, {' ', attribute(fg, bg)});
      } else {
        const int x1 = pick(1, m.cols), x2 = pick(x1, m.cols);
        const int y1 = pick(1, m.rows), y2 = pick(y1, m.rows);
        const int count = pick(0, y2 - y1 + 2);
        ASSERT_EQ(vs_delrow(w, 0, x1, y1, x2, y2, count, fg, bg), 0);
        m.delrow(x1, y1, x2, y2, count, {' ', attribute(fg, bg)});
      }
    }
  }
};

TEST_F(BlockTest, ScrollingGivesTheCellsOfTheRowByRowRule) {
  struct Size {
    int rows, cols;
  };
  const Size sizes[] = {{1, 1}, {1, 80}, {2, 2}, {3, 7}, {7, 3}, {25, 80}, {40, 130}};
  for (const Size& s : sizes) {
    const std::string name = std::to_string(s.rows) + "x" + std::to_string(s.cols);
    std::mt19937 rng(static_cast<unsigned>(s.rows * 1000 + s.cols));
    const int w = window(s.rows, s.cols);
    Model m(s.rows, s.cols);
    // Enough scrolls to take the block's spare and bring the cells back to
    // its start many times over.
    for (int round = 0; round < 20; ++round) {
      run_random(w, m, rng, 100);
      if (HasFatalFailure()) return;
      expect_same(w, m, name + " round " + std::to_string(round));
      if (HasFatalFailure()) return;
    }
    wn_delw(w);  // the block goes with it (the sanitizer run holds leaks)
  }
}

TEST_F(BlockTest, WithoutMemoryForALargerBlockEveryRowMoves) {
  const int w = window(12, 30);
  Model m(12, 30);
  std::mt19937 rng(7);
  const int allocs = wn_allocs;
  wn_failalloc_after(0);
  run_random(w, m, rng, 400);
  wn_failalloc_after(-1);
  expect_same(w, m, "no memory");
  EXPECT_EQ(tile(w).cellshift + tile(w).cellspare, 0u) << "the block is as it was made";
  EXPECT_EQ(wn_allocs, allocs);
  EXPECT_NE(text_at(0, 0, 13), "Out of memory") << "no prompt was shown";

  run_random(w, m, rng, 400);  // memory again: the block grows
  expect_same(w, m, "memory again");
  EXPECT_GT(tile(w).cellshift + tile(w).cellspare, 0u);
  EXPECT_EQ(wn_allocs, allocs) << "the larger block is no counted allocation";
}

TEST_F(BlockTest, ZoomAndCopiesKeepTheCellsWhereScrollingMovedThem) {
  const int w = window(30, 70);
  Model m(30, 70);
  std::mt19937 rng(11);
  ASSERT_EQ(wn_zoomw(), 0);
  run_random(w, m, rng, 300);  // the block grows and the cells slide while zoomed
  ASSERT_EQ(wn_zoomw(), 0);
  expect_same(w, m, "after the zoom");

  ASSERT_EQ(wn_suspw(w), 0);  // a copy of the slid virtual screen takes its place
  const int copy = wn_table[w]->suspcopy;
  ASSERT_TRUE(wn_valid(copy));
  for (int r = 1; r <= m.rows; ++r) {
    for (int c = 1; c <= m.cols; ++c) {
      ASSERT_TRUE(vcell(copy, 0, c, r) == m.at(c, r)) << "copy " << c << "," << r;
    }
  }
  run_random(w, m, rng, 300);
  ASSERT_EQ(wn_suspw(w), 0);  // back, the copy deleted
  expect_same(w, m, "after the suspension");
}

// A body of 2 MiB of line feeds, every 4,099th line marked with its number,
// into the message window of 65,535 rows: the last 65,535 lines remain. The
// cells come back to the start of their block some 30 times. (Under
// the sanitizers each line feed costs about 4 microseconds, most of it the
// redraw of the pane; bench/vs_scroll.cpp goes to 5 million.)
TEST_F(BlockTest, TwoMegabytesOfLineFeedsLeaveTheLastRows) {
  constexpr int kRows = 65535;
  constexpr int kFeeds = 2 * 1024 * 1024;
  constexpr int kMark = 4099;
  const int w = wn_createw(kRows, 80, 1, 7, 1, 1, 16, 80, 0, 5, nullptr, nullptr);
  ASSERT_TRUE(wn_valid(w));
  wn_openw(w);
  std::string chunk;
  for (int line = 0; line < kFeeds; ++line) {
    if (line % kMark == 0) chunk += "L" + std::to_string(line);
    chunk += '\n';
    if (chunk.size() > 900 || line + 1 == kFeeds) {
      ASSERT_EQ(vs_printf(w, 0, 15, 0, "%s", chunk.c_str()), 0);
      chunk.clear();
    }
  }
  // Row r holds line kFeeds - kRows + r; the last row is the one being written.
  EXPECT_EQ(tile(w).currow, kRows);
  EXPECT_EQ(tile(w).curcol, 1);
  for (int r = 1; r <= kRows; ++r) {
    const int line = kFeeds - kRows + r;
    const std::string text = line % kMark == 0 ? "L" + std::to_string(line) : "";
    for (int c = 1; c <= 80; ++c) {
      const auto i = static_cast<std::size_t>(c - 1);
      const vs_cell want = i < text.size() ? vs_cell{static_cast<std::uint8_t>(text[i]), 0x0F}
                                           : vs_cell{' ', 0x00};
      ASSERT_TRUE(vcell(w, 0, c, r) == want) << "row " << r << " column " << c;
    }
  }
}

}  // namespace
