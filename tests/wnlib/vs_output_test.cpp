// Text output into virtual screens and where it shows.
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "platform/pc/video.hpp"
#include "support/wn_fixture.hpp"
#include "wn_testkit.hpp"
#include "wnlib/wnlib.hpp"

namespace {

using namespace testing_pc;
using namespace wn_testkit;

class OutputTest : public WnTest {
 protected:
  void SetUp() override {
    WnTest::SetUp();
    fill_screen('.', 0x07);
    init_as_reader();
  }
  // A window at (2, 3), interior 76 x 10, on a virtual screen of the given size.
  static int window(int vsrows = 20, int vscols = 76) {
    return wn_createw(vsrows, vscols, 2, 3, 1, 1, 10, 76, 0, 5, nullptr, nullptr);
  }
  static const wn_tile& tile(int w, int t = 0) { return *wn_table[w]->tiles[t]; }
  static std::string vrow(int w, int row, int from, int len) {
    std::string s;
    for (int c = from; c < from + len; ++c) s += static_cast<char>(vcell(w, 0, c, row).ch);
    return s;
  }
};

TEST_F(OutputTest, CarriageReturnNeverMovesLineFeedStartsTheNextRow) {
  const int h = window();
  EXPECT_EQ(vs_printf(h, 0, 15, 0, "AB\r\nC"), 0);
  EXPECT_EQ(vrow(h, 1, 1, 2), "AB");
  EXPECT_EQ(vcell(h, 0, 3, 1).ch, 0);
  EXPECT_EQ(vcell(h, 0, 1, 2).ch, 'C');
  EXPECT_EQ(vcell(h, 0, 1, 2).attr, 0x0F);
  EXPECT_EQ(tile(h).curcol, 2);
  EXPECT_EQ(tile(h).currow, 2);
}

TEST_F(OutputTest, TabsStopEveryTenColumnsAndKeepThePassedCells) {
  struct Case {
    int vscols, from_col, want_col, want_row;
  } cases[] = {{76, 1, 10, 1}, {76, 10, 20, 1}, {76, 19, 20, 1}, {76, 75, 1, 2}, {80, 71, 80, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.from_col);
    const int h = window(20, c.vscols);
    for (int col = 1; col <= c.vscols; ++col) vcell(h, 0, col, 1) = {'x', 0x07};
    vs_locatecur(h, 0, c.from_col, 1);
    vs_printf(h, 0, 15, 0, "\t");
    EXPECT_EQ(tile(h).curcol, c.want_col);
    EXPECT_EQ(tile(h).currow, c.want_row);
    EXPECT_EQ(vrow(h, 1, 1, c.vscols), std::string(static_cast<std::size_t>(c.vscols), 'x'));
    wn_delw(h);
  }
}

TEST_F(OutputTest, FillingTheLastRowScrollsAtOnce) {
  const int h = window(5, 76);
  vs_printf(h, 0, 14, 1, "top\n\n\n\n");
  ASSERT_EQ(tile(h).currow, 5);
  vs_printf(h, 0, 14, 1, "%s", std::string(76, 'z').c_str());
  EXPECT_EQ(vrow(h, 4, 1, 76), std::string(76, 'z'));
  EXPECT_EQ(vrow(h, 5, 1, 76), std::string(76, ' '));
  EXPECT_EQ(vcell(h, 0, 1, 5).attr, 0x00);
  EXPECT_EQ(vcell(h, 0, 1, 4).attr, 0x1E);
  EXPECT_EQ(vcell(h, 0, 1, 4 - 3).ch, 0);  // "top" went off the top
  EXPECT_EQ(tile(h).curcol, 1);
  EXPECT_EQ(tile(h).currow, 5);

  vs_printf(h, 0, 14, 1, "q\n");  // a line feed on the last row scrolls too
  EXPECT_EQ(vcell(h, 0, 1, 4).ch, 'q');
  EXPECT_EQ(vrow(h, 3, 1, 3), "zzz");
  EXPECT_EQ(tile(h).currow, 5);
}

TEST_F(OutputTest, FormattedTextIsCutAtTheBuffer) {
  const int h = window(20, 76);
  const std::string big(1500, 'w');
  EXPECT_EQ(vs_printf(h, 0, 7, 0, "%s", big.c_str()), 0);
  // 999 characters: 13 full rows and 11 more.
  EXPECT_EQ(tile(h).currow, 14);
  EXPECT_EQ(tile(h).curcol, 12);
  EXPECT_EQ(vcell(h, 0, 11, 14).ch, 'w');
  EXPECT_EQ(vcell(h, 0, 12, 14).ch, 0);
}

TEST_F(OutputTest, ColourNumbersAreTakenModulo16) {
  const int h = window();
  vs_putc(h, 0, 1, 1, 0x1E, 0x21, 'c');
  EXPECT_EQ(vcell(h, 0, 1, 1).attr, 0x1E);
}

// Output to a shown, uncovered active window is in video memory as soon as
// each call returns, with no frame presented.
TEST_F(OutputTest, VisibleOutputReachesVideoMemoryCellByCell) {
  const int h = window();
  wn_openw(h);
  const char* text = "Hello";
  for (int i = 0; text[i]; ++i) {
    vs_printf(h, 0, 15, 1, "%c", text[i]);
    EXPECT_EQ(char_at(2 + i, 3), text[i]);
    EXPECT_EQ(attr_at(2 + i, 3), 0x1F);
    EXPECT_EQ(char_at(3 + i, 3), 0);  // the next cell is not there yet
  }
  EXPECT_EQ(script().frames(), 0);
  const auto cur = pc::video::hardware_cursor();
  EXPECT_EQ(cur.col, 7);  // the cell after the text
  EXPECT_EQ(cur.row, 3);
}

TEST_F(OutputTest, OutputToAHiddenWindowShowsWhenItOpens) {
  const int h = window();
  const auto screen = snapshot();
  vs_printf(h, 0, 15, 2, "waiting");
  EXPECT_TRUE(snapshot() == screen);
  wn_openw(h);
  EXPECT_EQ(text_at(2, 3, 7), "waiting");
  EXPECT_EQ(attr_at(2, 3), 0x2F);
}

// A cell of a lower window that lies beneath the active window goes into
// the save-under and shows when the active window goes.
TEST_F(OutputTest, OutputBeneathTheActiveWindowGoesIntoTheSaveUnder) {
  const int low = wn_createw(10, 40, 2, 2, 1, 1, 6, 40, 0, 5, nullptr, nullptr);
  const int top = wn_createw(10, 40, 10, 4, 1, 1, 4, 20, 0, 5, nullptr, nullptr);
  wn_openw(low);
  wn_openw(top);
  vs_putc(low, 0, 12, 3, 14, 0, 'S');  // screen (14, 5): inside top
  EXPECT_EQ(vs_cellstate(low, 0, 12, 3), 2);
  EXPECT_NE(char_at(13, 4), 'S');
  ASSERT_NE(wn_saveunder, nullptr);
  EXPECT_EQ(wn_saveunder->cells[1 * wn_saveunder->cols + 4].ch, 'S');
  vs_putc(low, 0, 1, 1, 14, 0, 'V');  // screen (3, 3): visible
  EXPECT_EQ(char_at(2, 2), 'V');
  wn_closew(top);
  EXPECT_EQ(char_at(13, 4), 'S');
  EXPECT_EQ(attr_at(13, 4), 0x0E);
}

TEST_F(OutputTest, CellsCoveredByAnInactiveWindowStayOff) {
  const int low = wn_createw(10, 40, 2, 2, 1, 1, 6, 40, 0, 5, nullptr, nullptr);
  const int mid = wn_createw(10, 40, 10, 4, 1, 1, 4, 20, 0, 5, nullptr, nullptr);
  const int act = wn_createw(10, 40, 50, 15, 1, 1, 4, 20, 0, 5, nullptr, nullptr);
  wn_openw(low);
  wn_openw(mid);
  wn_openw(act);
  const auto screen = snapshot();
  vs_putc(low, 0, 12, 3, 14, 0, 'S');
  EXPECT_EQ(vs_cellstate(low, 0, 12, 3), 0);
  EXPECT_TRUE(snapshot() == screen);
  vs_putc(low, 0, 12, 20 - 10, 14, 0, 'T');  // not in view: nothing
  EXPECT_EQ(vs_cellstate(low, 0, 12, 10), 0);
  EXPECT_TRUE(snapshot() == screen);
}

TEST_F(OutputTest, DelrowMovesOnlyItsRectangleAndRedrawsTheTile) {
  const int h = window(6, 76);
  wn_openw(h);
  for (int r = 1; r <= 6; ++r) {
    for (int c = 1; c <= 76; ++c) vcell(h, 0, c, r) = {static_cast<std::uint8_t>('0' + r), 0x07};
  }
  EXPECT_EQ(vs_delrow(h, 0, 3, 2, 5, 5, 2, 4, 1), 0);
  EXPECT_EQ(vrow(h, 1, 1, 7), "1111111");
  EXPECT_EQ(vrow(h, 2, 1, 7), "2244422");
  EXPECT_EQ(vrow(h, 3, 1, 7), "3355533");
  EXPECT_EQ(vrow(h, 4, 1, 7), "44   44");
  EXPECT_EQ(vrow(h, 5, 1, 7), "55   55");
  EXPECT_EQ(vrow(h, 6, 1, 7), "6666666");
  EXPECT_EQ(vcell(h, 0, 3, 5).attr, 0x14);
  // The whole tile is on the screen again.
  EXPECT_EQ(text_at(2, 4, 7), "2244422");
  EXPECT_EQ(text_at(2, 8, 7), "6666666");

  vcell(h, 0, 1, 1).ch = 'N';
  EXPECT_EQ(vs_delrow(h, 0, 1, 1, 76, 6, 0, 0, 0), 0);
  EXPECT_EQ(vrow(h, 1, 1, 2), "N1");
  EXPECT_EQ(char_at(2, 3), 'N');
}

// What a scene of windows shows after text went into them: video memory,
// the save-under, and the windows' virtual screens and cursors.
struct Shown {
  std::vector<vs_cell> screen, under, low, active;
  int low_col, low_row;
  bool operator==(const Shown&) const = default;
};

// A low window with its view three columns in, an inactive window over
// part of it and the active window over another part, its view one row
// down; the same text goes into both, all at once or a character at a time
// (not so much that a window scrolls: that draws the view anew).
Shown write_scene(int method, bool at_once) {
  wn_reset_state();
  fill_screen('.', 0x07);
  wn_errmsgs = 0;
  v_method = static_cast<std::uint8_t>(method);
  wn_init();
  const int low = wn_createw(8, 50, 2, 2, 4, 1, 6, 30, 0, 5, nullptr, nullptr);
  const int mid = wn_createw(4, 20, 20, 3, 1, 1, 2, 10, 0, 5, nullptr, nullptr);
  const int act = wn_createw(8, 50, 8, 6, 3, 2, 4, 20, 0, 5, nullptr, nullptr);
  wn_openw(low);
  wn_openw(mid);
  wn_openw(act);
  const std::string text =
      "a long first line that runs past the view and wraps at the fiftieth column of the screen\n"
      "\tthen a tab and more\rand a return, short lines\nthe last\nrows";
  for (const int w : {low, act}) {
    if (at_once) {
      vs_printf(w, 0, 14, 1, "%s", text.c_str());
    } else {
      for (const char c : text) vs_printf(w, 0, 14, 1, "%c", c);
    }
  }
  const auto cells = [](int w) {
    const wn_tile& t = *wn_table[w]->tiles[0];
    return std::vector<vs_cell>(t.cells, t.cells + t.vsrows * t.vscols);
  };
  Shown s{snapshot(), {}, cells(low), cells(act), wn_table[low]->tiles[0]->curcol,
          wn_table[low]->tiles[0]->currow};
  if (wn_saveunder) {
    s.under.assign(wn_saveunder->cells, wn_saveunder->cells + wn_saveunder->rows * wn_saveunder->cols);
  }
  return s;
}

class RunOutputTest : public WnTest, public ::testing::WithParamInterface<int> {};

// Text formatted at once goes out in runs: it shows, covered, beneath the
// active window and out of view as it does a character at a time.
TEST_P(RunOutputTest, TextAtOnceShowsAsCharacterByCharacter) {
  const Shown by_char = write_scene(GetParam(), false);

  const Shown at_once = write_scene(GetParam(), true);
  EXPECT_FALSE(by_char.under.empty());
  EXPECT_TRUE(by_char == at_once);
}

INSTANTIATE_TEST_SUITE_P(Methods, RunOutputTest, ::testing::Values(V_MEMORY, V_BIOS, V_ANSI));

struct BadCall {
  const char* what;
  std::function<int(int w)> call;
  int code;
  const char* message;
};

void PrintTo(const BadCall& c, std::ostream* os) { *os << c.what; }

class OutputBadCalls : public OutputTest, public ::testing::WithParamInterface<BadCall> {};

TEST_P(OutputBadCalls, AreReportedAndChangeNothing) {
  const int h = window();
  vs_locatecur(h, 0, 5, 6);
  const std::vector<vs_cell> cells(wn_table[h]->tiles[0]->cells,
                                   wn_table[h]->tiles[0]->cells + 20 * 76);
  script().key(kEnter);
  EXPECT_EQ(GetParam().call(h), GetParam().code);
  EXPECT_EQ(row_text(0).substr(0, std::string(GetParam().message).size()), GetParam().message);
  EXPECT_EQ(tile(h).curcol, 5);
  EXPECT_EQ(tile(h).currow, 6);
  EXPECT_TRUE(std::equal(cells.begin(), cells.end(), wn_table[h]->tiles[0]->cells));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, OutputBadCalls,
    ::testing::Values(
        BadCall{"printf_window", [](int) { return vs_printf(9, 0, 7, 0, "x"); }, -1,
                "Passed bad window handle to vs_printf"},
        BadCall{"printf_tile", [](int w) { return vs_printf(w, 1, 7, 0, "x"); }, -2,
                "Passed bad tile handle to vs_printf"},
        BadCall{"putc_window", [](int) { return vs_putc(-1, 0, 1, 1, 7, 0, 'x'); }, -1,
                "Passed bad window handle to vs_putc"},
        BadCall{"putc_tile", [](int w) { return vs_putc(w, 10, 1, 1, 7, 0, 'x'); }, -2,
                "Passed bad tile handle to vs_putc"},
        BadCall{"putc_column", [](int w) { return vs_putc(w, 0, 77, 1, 7, 0, 'x'); }, -3,
                "Passed bad parameters to vs_putc"},
        BadCall{"putc_row_0", [](int w) { return vs_putc(w, 0, 1, 0, 7, 0, 'x'); }, -3,
                "Passed bad parameters to vs_putc"},
        BadCall{"delrow_x1_after_x2", [](int w) { return vs_delrow(w, 0, 5, 1, 4, 3, 1, 0, 0); },
                -3, "Passed bad parameters to vs_delrow"},
        BadCall{"delrow_y2_beyond", [](int w) { return vs_delrow(w, 0, 1, 1, 4, 21, 1, 0, 0); },
                -3, "Passed bad parameters to vs_delrow"},
        BadCall{"delrow_tile", [](int w) { return vs_delrow(w, 3, 1, 1, 4, 3, 1, 0, 0); }, -2,
                "Passed bad tile handle to vs_delrow"},
        BadCall{"locatecur_column_0", [](int w) { return vs_locatecur(w, 0, 0, 1); }, -3,
                "Passed bad parameters to vs_locatecur"},
        BadCall{"locatecur_window", [](int) { return vs_locatecur(NO_WINDOW, 0, 1, 1); }, -1,
                "Passed bad window handle to vs_locatecur"}),
    [](const ::testing::TestParamInfo<BadCall>& param_info) { return param_info.param.what; });

TEST_F(OutputTest, PutcOfCharacterZeroChecksNothing) {
  const int h = window();
  EXPECT_EQ(vs_putc(h, 0, 77, 1, 7, 0, 0), 0);  // no report: no key is read
  EXPECT_EQ(vs_putc(42, 0, 1, 1, 7, 0, 0), 0);
}

}  // namespace
