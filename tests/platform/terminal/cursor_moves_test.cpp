#include "platform/terminal/cursor_moves.hpp"

#include <gtest/gtest.h>

#include "support/vt_screen.hpp"

namespace {

using pc::Cursor;
using pc::Sequences;

Sequences vt100() {
  Sequences s;
  s.hpa = s.vpa = false;
  return s;
}

// The shortest form each time, and only forms the terminal has.
TEST(CursorMoves, TheCheapestFormTheTerminalHas) {
  struct Case {
    const char* what;
    Sequences seq;
    Cursor from;
    int row, col;
    const char* bytes;
  };
  const Case cases[] = {
      {"there already", {}, {4, 9}, 4, 9, ""},
      {"home", {}, {-1, -1}, 0, 0, "\x1b[H"},
      {"home without the form", Sequences::bare(), {-1, -1}, 0, 0, "\x1b[1H"},
      {"nowhere known: absolute", {}, {-1, -1}, 9, 39, "\x1b[10;40H"},
      {"column 1 leaves the column out", {}, {-1, -1}, 9, 0, "\x1b[10H"},
      {"one right", {}, {3, 10}, 3, 11, "\x1b[C"},
      {"twelve right", {}, {3, 10}, 3, 22, "\x1b[12C"},
      {"far right on a row: to the column", {}, {3, 10}, 3, 70, "\x1b[60C"},
      {"two left: backspaces", {}, {3, 10}, 3, 8, "\b\b"},
      {"many left", {}, {3, 60}, 3, 20, "\x1b[40D"},
      {"start of the row", {}, {3, 60}, 3, 0, "\r"},
      {"next row's start: CR LF", {}, {3, -1}, 4, 0, "\n\r"},
      {"after the last column: a column form", {}, {3, -1}, 3, 79, "\x1b[80G"},
      {"down two, same column", {}, {3, 40}, 5, 40, "\n\n"},
      {"down ten", {}, {3, 40}, 13, 40, "\x1b[10B"},
      {"up one", {}, {3, 40}, 2, 40, "\x1b[A"},
      {"row unknown, column known: to the row", {}, {-1, 40}, 20, 40, "\x1b[21d"},
      {"no column form: CR and right", vt100(), {3, -1}, 3, 5, "\r\x1b[5C"},
      {"bare: absolute only", Sequences::bare(), {3, 10}, 3, 11, "\x1b[4;12H"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::cheapest_move(c.seq, c.from, c.row, c.col), c.bytes) << c.what;
  }
}

// With a scroll region set, no relative move crosses its edges: down moves
// stop at its last row (and LF there scrolls), up moves at its first.
TEST(CursorMoves, NoRelativeMoveAcrossTheRegionsEdges) {
  struct Case {
    const char* what;
    Cursor from;
    int row, col;
    pc::Region region;
    const char* bytes;
  };
  const Case cases[] = {
      {"down inside", {8, 5}, 10, 5, {7, 22}, "\n\n"},
      {"down onto the last row", {20, 5}, 22, 5, {7, 22}, "\n\n"},
      {"down past the last row: to the row", {21, 5}, 23, 5, {7, 22}, "\x1b[24d"},
      {"down from above into it", {2, 5}, 9, 5, {7, 22}, "\x1b[7B"},
      {"up inside", {12, 5}, 7, 5, {7, 22}, "\x1b[5A"},
      {"up past the first row: to the row", {8, 5}, 6, 5, {7, 22}, "\x1b[7d"},
      {"up from below into it", {24, 5}, 20, 5, {7, 22}, "\x1b[4A"},
      {"next row's start past the last row", {22, -1}, 23, 0, {7, 22}, "\x1b[24H"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::cheapest_move(Sequences{}, c.from, c.row, c.col, c.region), c.bytes) << c.what;
  }
}

// Wherever the cursor is and wherever it goes, the bytes take it there.
TEST(CursorMoves, EveryMoveArrives) {
  const Sequences sets[] = {Sequences{}, vt100(), Sequences::bare()};
  const Cursor starts[] = {{0, 0}, {12, 40}, {24, 79}, {7, -1}, {-1, 30}, {-1, -1}, {24, 0}};
  const pc::Region regions[] = {{}, {7, 22}, {0, 12}, {13, 24}};
  for (const Sequences& s : sets) {
    for (const pc::Region region : regions) {
      for (const Cursor from : starts) {
        for (int row = 0; row < 25; row += 3) {
          for (int col = 0; col < 80; col += 7) {
            testing_pc::VtScreen vt(25, 80);
            if (region.bottom >= 0) {
              vt.feed("\x1b[" + std::to_string(region.top + 1) + ";" + std::to_string(region.bottom + 1) +
                      "r");
            }
            // A mark that a scroll would move, then the cursor where `from`
            // says (an unknown part anywhere).
            const int mark_row = region.top;
            vt.feed("\x1b[" + std::to_string(mark_row + 1) + ";41HX");
            vt.feed("\x1b[" + std::to_string(from.row < 0 ? 17 : from.row + 1) + ";" +
                    std::to_string(from.col < 0 ? 63 : from.col + 1) + "H");
            vt.feed(pc::cheapest_move(s, from, row, col, region));
            const std::string where = std::to_string(from.row) + "," + std::to_string(from.col) + " to " +
                                      std::to_string(row) + "," + std::to_string(col) + " in " +
                                      std::to_string(region.top) + ".." + std::to_string(region.bottom);
            ASSERT_EQ(vt.cursor().row, row) << where;
            ASSERT_EQ(vt.cursor().col, col) << where;
            ASSERT_EQ(vt.cell(40, mark_row).text, "X") << "nothing scrolled: " << where;
          }
        }
      }
    }
  }
}

}  // namespace
