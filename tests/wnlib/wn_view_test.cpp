// Tile views: locate, scroll, scroll positions and tracks.
#include <functional>
#include <string>

#include "support/wn_fixture.hpp"
#include "wn_testkit.hpp"
#include "wnlib/wnlib.hpp"

namespace {

using namespace testing_pc;
using namespace wn_testkit;

class ViewTest : public WnTest {
 protected:
  void SetUp() override {
    WnTest::SetUp();
    fill_screen('.', 0x07);
    init_as_reader();
  }
  // The message window: 100 rows, pane 16 rows high at (1, 7).
  static int reader(int vsrows = 100) {
    const int h = wn_createw(vsrows, 80, 1, 7, 1, 1, 16, 80, 0, 5, nullptr, nullptr);
    for (int r = 1; r <= vsrows; ++r) vs_printf(h, 0, 7, 0, r < vsrows ? "%d\n" : "%d", r);
    return h;
  }
  static const wn_tile& tile(int w) { return *wn_table[w]->tiles[0]; }
  // The number shown at the start of the pane's first row.
  static std::string first_shown() { return text_at(1, 7, 2); }
};

TEST_F(ViewTest, LocateClampsAndSaysSo) {
  const int h = reader(100);
  wn_openw(h);
  struct Case {
    int row, want, result;
  } cases[] = {{0, 1, WN_ADJUSTED}, {-7, 1, WN_ADJUSTED}, {1, 1, 0},      {43, 43, 0},
               {85, 85, 0},        {86, 85, WN_ADJUSTED}, {5000, 85, WN_ADJUSTED}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row);
    EXPECT_EQ(wn_locatevs(h, 0, 1, c.row), c.result);
    EXPECT_EQ(tile(h).viewrow, c.want);
    EXPECT_EQ(tile(h).viewcol, 1);
  }
  EXPECT_EQ(first_shown(), "85");
  EXPECT_EQ(text_at(1, 22, 3), "100");  // the last row at the bottom of the pane
  EXPECT_EQ(wn_locatevs(h, 0, -3, 1), WN_ADJUSTED);
  EXPECT_EQ(tile(h).viewcol, 1);
}

TEST_F(ViewTest, ScrollStopsAtTheEdgesAndRedrawsAnyway) {
  const int h = reader(100);
  wn_openw(h);
  wn_locatevs(h, 0, 1, 5);
  EXPECT_EQ(wn_scrollvs(h, 0, 0, -15), WN_ADJUSTED);
  EXPECT_EQ(tile(h).viewrow, 1);
  EXPECT_EQ(wn_scrollvs(h, 0, 0, 15), 0);
  EXPECT_EQ(tile(h).viewrow, 16);
  wn_locatevs(h, 0, 1, 85);
  // Changed behind the library's back: the redraw of a refused move shows it.
  vcell(h, 0, 1, 85) = {'#', 0x07};
  EXPECT_EQ(wn_scrollvs(h, 0, 0, 1), WN_ADJUSTED);
  EXPECT_EQ(tile(h).viewrow, 85);
  EXPECT_EQ(char_at(1, 7), '#');
  // 80 columns in a pane 78 wide: two columns of room sideways.
  EXPECT_EQ(wn_scrollvs(h, 0, 5, 0), WN_ADJUSTED);
  EXPECT_EQ(tile(h).viewcol, 3);
  EXPECT_EQ(wn_scrollvs(h, 0, -1, 0), 0);
  EXPECT_EQ(tile(h).viewcol, 2);
}

TEST_F(ViewTest, ScrollMovesThePaneContent) {
  const int h = reader(100);
  wn_openw(h);
  wn_scrollvs(h, 0, 0, 1);
  EXPECT_EQ(char_at(1, 7), '2');
  EXPECT_EQ(char_at(1, 22), '1');  // row 17
  EXPECT_EQ(char_at(2, 22), '7');
}

TEST_F(ViewTest, ScrollPositions) {
  struct Case {
    int vsrows, vscols, viewrow, viewcol;
    double vfrac, hfrac;
  } cases[] = {
      {100, 80, 43, 1, 0.5, 0.0},   // 42 / 84
      {100, 80, 1, 1, 0.0, 0.0},
      {100, 80, 85, 1, 1.0, 0.0},
      {16, 78, 1, 1, 0.0, 0.0},     // exactly the pane: cannot scroll
      {100, 128, 1, 26, 0.0, 0.5},  // 25 / 50
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.vsrows * 1000 + c.viewrow);
    const int h = wn_createw(c.vsrows, c.vscols, 1, 7, 1, 1, 16, 78, 0, 5, nullptr, nullptr);
    EXPECT_EQ(wn_locatevs(h, 0, c.viewcol, c.viewrow), 0);
    EXPECT_EQ(wn_updatescroll(h, 0), 0);
    EXPECT_DOUBLE_EQ(tile(h).vfrac, c.vfrac);
    EXPECT_DOUBLE_EQ(tile(h).hfrac, c.hfrac);
    wn_delw(h);
  }
  // A view past the limits (set by hand) still gives at most 1.0.
  const int h = wn_createw(100, 80, 1, 7, 1, 1, 16, 78, 0, 5, nullptr, nullptr);
  wn_table[h]->tiles[0]->viewrow = 200;
  wn_updatescroll(h, 0);
  EXPECT_DOUBLE_EQ(tile(h).vfrac, 1.0);
}

TEST_F(ViewTest, UpdateScrollMovesTheThumbOfTheActiveWindow) {
  const int h = reader(100);
  wn_openw(h);
  // Up arrow on row 8 (1-based), track rows 9..22, down arrow on row 23.
  EXPECT_EQ(char_at(79, 7), 0x1E);
  EXPECT_EQ(char_at(79, 8), 0xB2);  // the thumb on the first track cell
  wn_locatevs(h, 0, 1, 43);
  wn_updatescroll(h, 0);
  // vfrac 0.5: the thumb at 9 + floor(0.5 x 13) = 15.
  EXPECT_EQ(char_at(79, 14), 0xB2);
  EXPECT_EQ(char_at(79, 8), 0xB0);
  EXPECT_EQ(attr_at(79, 14), 0x0F);
}

TEST_F(ViewTest, TogglingTheTrackOfAnInactiveWindowRedrawsTheWindow) {
  const int a = reader(100);
  const int b = wn_createw(10, 20, 50, 2, 1, 1, 3, 20, 0, 5, nullptr, nullptr);
  wn_openw(a);
  wn_openw(b);
  EXPECT_EQ(char_at(79, 9), 0xB0);
  vcell(a, 0, 1, 1) = {'@', 0x07};  // only a window redraw shows this
  EXPECT_EQ(wn_togscroll(a, 0, 0), 0);
  EXPECT_EQ(tile(a).barstate, 0);
  EXPECT_EQ(char_at(79, 9), 0xBA);  // the track is gone
  EXPECT_EQ(char_at(1, 7), '@');

  // The active window gets its bars drawn, and nothing else.
  vcell(b, 0, 1, 1) = {'@', 0x07};
  EXPECT_EQ(wn_togscroll(b, 0, 0), 0);
  EXPECT_NE(char_at(50, 2), '@');
}

TEST_F(ViewTest, TogglingEndsAZoom) {
  const int h = reader(100);
  wn_openw(h);
  wn_zoomw();
  ASSERT_EQ(wn_zoomed, 1);
  wn_togscroll(h, 0, 2);
  EXPECT_EQ(wn_zoomed, 0);
  EXPECT_EQ(wn_table[h]->y, 7);
  EXPECT_EQ(char_at(0, 0), '.');
}

struct BadView {
  const char* what;
  std::function<int(int)> call;
  int result;
  const char* message;
};

void PrintTo(const BadView& c, std::ostream* os) { *os << c.what; }

class ViewBadCalls : public ViewTest, public ::testing::WithParamInterface<BadView> {};

TEST_P(ViewBadCalls, AreReportedAndChangeNothing) {
  const int h = reader(100);
  wn_locatevs(h, 0, 1, 20);
  script().key(kEnter);
  EXPECT_EQ(GetParam().call(h), GetParam().result);
  EXPECT_EQ(row_text(0).substr(0, std::string(GetParam().message).size()), GetParam().message);
  EXPECT_EQ(tile(h).viewrow, 20);
  EXPECT_EQ(tile(h).barstate, 2);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ViewBadCalls,
    ::testing::Values(
        BadView{"locatevs_window", [](int) { return wn_locatevs(8, 0, 1, 1); }, -1,
                "Passed bad window handle to wn_locatevs"},
        BadView{"locatevs_tile", [](int w) { return wn_locatevs(w, 1, 1, 1); }, -2,
                "Passed bad tile handle to wn_locatevs"},
        BadView{"scrollvs_window", [](int) { return wn_scrollvs(-1, 0, 1, 1); }, -1,
                "Passed bad window handle to wn_scrollvs"},
        BadView{"scrollvs_tile", [](int w) { return wn_scrollvs(w, 11, 1, 1); }, -2,
                "Passed bad tile handle to wn_scrollvs"},
        BadView{"togscroll_tile", [](int w) { return wn_togscroll(w, 4, 0); }, -2,
                "Passed bad tile handle to wn_togscroll"},
        BadView{"updatescroll_window", [](int) { return wn_updatescroll(8, 0); }, 0,
                "Passed bad window handle to wn_togscroll"},
        BadView{"updatescroll_tile", [](int w) { return wn_updatescroll(w, 2); }, 0,
                "Passed bad tile handle to wn_togscroll"}),
    [](const ::testing::TestParamInfo<BadView>& param_info) { return param_info.param.what; });

}  // namespace
