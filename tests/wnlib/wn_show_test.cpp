// Showing windows: open, close, hide, zoom, swap and suspension.
#include <functional>
#include <string>

#include "support/wn_fixture.hpp"
#include "wn_testkit.hpp"
#include "wnlib/wnlib.hpp"

namespace {

using namespace testing_pc;
using namespace wn_testkit;

constexpr std::uint8_t kActive = 0x01;
constexpr std::uint8_t kInactive = 0x03;

class ShowTest : public WnTest {
 protected:
  void SetUp() override {
    WnTest::SetUp();
    fill_screen('.', 0x07);
    init_as_reader();
    background_ = snapshot();
  }
  // A: frame (5, 3)..(36, 12); B: (20, 8)..(61, 19); C: (50, 2)..(71, 7).
  static int make_a() { return wn_createw(20, 80, 5, 3, 1, 1, 8, 30, 0, 5, nullptr, nullptr); }
  static int make_b() { return wn_createw(20, 80, 20, 8, 1, 1, 10, 40, 0, 5, nullptr, nullptr); }
  static int make_c() { return wn_createw(20, 80, 50, 2, 1, 1, 4, 20, 0, 5, nullptr, nullptr); }
  static std::uint8_t ch(int col, int row) { return char_at(col - 1, row - 1); }
  static std::uint8_t at(int col, int row) { return attr_at(col - 1, row - 1); }
  static bool unlisted(int w) {
    return wn_table[w]->below == NO_WINDOW && wn_table[w]->above == NO_WINDOW && wn_top != w &&
           wn_bottom != w;
  }
  // Cells of a rectangle (1-based, inclusive) are the background.
  bool background_in(int x1, int y1, int x2, int y2) const {
    const auto now = snapshot();
    for (int r = y1; r <= y2; ++r) {
      for (int c = x1; c <= x2; ++c) {
        const std::size_t i = static_cast<std::size_t>(r - 1) * 80 + (c - 1);
        if (!(now[i] == background_[i])) return false;
      }
    }
    return true;
  }
  std::vector<vs_cell> background_;
};

TEST_F(ShowTest, OpeningASecondWindowTurnsTheFirstInactive) {
  const int a = make_a(), b = make_b();
  wn_openw(a);
  EXPECT_EQ(at(5, 3), kActive);
  wn_openw(b);
  EXPECT_EQ(wn_active, b);
  EXPECT_EQ(wn_top, b);
  EXPECT_EQ(wn_bottom, a);
  EXPECT_EQ(wn_table[a]->above, b);
  EXPECT_EQ(wn_table[b]->below, a);
  EXPECT_EQ(at(5, 3), kInactive);
  EXPECT_EQ(wn_table[a]->attr, kInactive);
  EXPECT_EQ(at(20, 8), kActive);
  EXPECT_EQ(ch(20, 8), 0xC9);
  // B's save-under: A's right part (its frame's corner at (36, 12)) and
  // the background.
  ASSERT_NE(wn_saveunder, nullptr);
  EXPECT_EQ(wn_saveunder->x, 20);
  EXPECT_EQ(wn_saveunder->y, 8);
  const vs_cell corner = wn_saveunder->cells[4 * wn_saveunder->cols + (36 - 20)];
  EXPECT_EQ(corner.ch, 0xBC);
  EXPECT_EQ(corner.attr, kInactive);
  EXPECT_EQ(wn_saveunder->cells[wn_saveunder->cols - 1].ch, '.');
  EXPECT_EQ(wn_allocs, live_blocks());
}

TEST_F(ShowTest, ClosingTheTopWindowReactivatesTheOneBelow) {
  const int a = make_a(), b = make_b();
  wn_openw(a);
  wn_openw(b);
  EXPECT_EQ(wn_closew(b), 0);
  EXPECT_EQ(wn_active, a);
  EXPECT_EQ(wn_top, a);
  EXPECT_EQ(wn_bottom, a);
  EXPECT_EQ(at(5, 3), kActive);
  EXPECT_EQ(ch(36, 12), 0xBC);  // A whole again where B lay
  EXPECT_EQ(wn_table[b]->hidden, 1);
  EXPECT_TRUE(unlisted(b));
  EXPECT_TRUE(background_in(37, 8, 61, 19));
  EXPECT_TRUE(background_in(20, 13, 61, 19));
}

TEST_F(ShowTest, ReopeningALowerWindowBringsItToTheTop) {
  const int a = make_a(), b = make_b();
  wn_openw(a);
  wn_openw(b);
  wn_openw(a);
  EXPECT_EQ(wn_top, a);
  EXPECT_EQ(wn_bottom, b);
  EXPECT_EQ(wn_active, a);
  EXPECT_EQ(ch(36, 12), 0xBC);  // A over B
  EXPECT_EQ(at(36, 12), kActive);
  EXPECT_EQ(at(61, 19), kInactive);
  EXPECT_EQ(wn_table[b]->attr, kInactive);
}

TEST_F(ShowTest, OpeningTheActiveShownWindowDrawsNothing) {
  const int a = make_a();
  wn_openw(a);
  vcell(a, 0, 1, 1) = {'Z', 0x07};
  const auto screen = snapshot();
  EXPECT_EQ(wn_openw(a), 0);
  EXPECT_TRUE(snapshot() == screen);
}

TEST_F(ShowTest, ClosingTheOnlyWindowEmptiesTheListAndRestoresTheScreen) {
  const int a = make_a();
  wn_openw(a);
  EXPECT_EQ(wn_closew(a), 0);
  EXPECT_EQ(wn_active, NO_WINDOW);
  EXPECT_EQ(wn_top, NO_WINDOW);
  EXPECT_EQ(wn_bottom, NO_WINDOW);
  EXPECT_TRUE(unlisted(a));
  EXPECT_EQ(wn_saveunder, nullptr);
  EXPECT_TRUE(snapshot() == background_);
  EXPECT_EQ(wn_allocs, live_blocks());
}

TEST_F(ShowTest, ClosingAHiddenWindowKeepsItInTheList) {
  const int a = make_a(), b = make_b();
  wn_openw(a);
  wn_openw(b);
  wn_hidew(a);
  EXPECT_EQ(wn_closew(a), 0);
  EXPECT_EQ(wn_table[a]->above, b);
  EXPECT_EQ(wn_bottom, a);
}

TEST_F(ShowTest, HidingPassesTheActiveState) {
  const int a = make_a(), b = make_b(), c = make_c();
  wn_openw(a);
  wn_openw(b);
  wn_openw(c);
  wn_hidew(c);  // the top active window: to the one below
  EXPECT_EQ(wn_active, b);
  EXPECT_EQ(wn_table[b]->attr, kActive);
  EXPECT_EQ(at(20, 8), kActive);
  EXPECT_TRUE(background_in(62, 2, 71, 7));

  // Showing a hidden window again never makes it active.
  wn_openw(a);
  ASSERT_EQ(wn_top, a);
  wn_hidew(c);
  EXPECT_EQ(wn_active, a);
  EXPECT_EQ(wn_table[c]->hidden, 0);
  EXPECT_EQ(at(71, 7), kInactive);
}

TEST_F(ShowTest, HidingTheOnlyWindowTwiceShowsItInactive) {
  const int a = make_a();
  wn_openw(a);
  wn_hidew(a);
  EXPECT_EQ(wn_table[a]->hidden, 1);
  EXPECT_EQ(wn_active, a);
  EXPECT_TRUE(snapshot() == background_);
  wn_hidew(a);
  EXPECT_EQ(wn_table[a]->hidden, 0);
  EXPECT_EQ(wn_active, a);
  EXPECT_EQ(wn_table[a]->attr, kInactive);
  EXPECT_EQ(at(5, 3), kInactive);
}

TEST_F(ShowTest, ActiveNonTopHiddenPassesToTheTop) {
  const int a = make_a(), b = make_b();
  wn_openw(a);
  wn_openw(b);
  wn_hidew(b);  // a active, b hidden above it
  wn_hidew(b);  // b shown, inactive, a still active
  ASSERT_EQ(wn_active, a);
  wn_hidew(a);
  EXPECT_EQ(wn_active, b);
  EXPECT_EQ(at(20, 8), kActive);
}

TEST_F(ShowTest, ZoomSpreadsTheActiveWindowAndComesBack) {
  const int a = make_a(), b = make_b();
  wn_openw(b);
  wn_openw(a);
  vs_printf(a, 0, 15, 0, "zoomed");
  const wn_record saved = *wn_table[a];
  const wn_tile saved_tile = *wn_table[a]->tiles[0];
  EXPECT_EQ(wn_zoomw(), 0);
  EXPECT_EQ(wn_zoomed, 1);
  const wn_record* w = wn_table[a];
  EXPECT_EQ(w->x, 1);
  EXPECT_EQ(w->y, 1);
  EXPECT_EQ(w->width, 78);
  EXPECT_EQ(w->height, 20);  // the virtual screen has 20 rows
  EXPECT_EQ(ch(1, 1), 0xC9);
  EXPECT_EQ(ch(80, 1), 0xBB);
  EXPECT_EQ(ch(80, 22), 0xBC);
  EXPECT_EQ(text_at(1, 1, 6), "zoomed");
  EXPECT_EQ(wn_covered(b), 1);

  EXPECT_EQ(wn_zoomw(), 0);
  EXPECT_EQ(wn_zoomed, 0);
  EXPECT_EQ(w->x, saved.x);
  EXPECT_EQ(w->y, saved.y);
  EXPECT_EQ(w->width, saved.width);
  EXPECT_EQ(w->height, saved.height);
  EXPECT_EQ(w->below, saved.below);
  EXPECT_EQ(w->attr, saved.attr);
  const wn_tile* t = w->tiles[0];
  EXPECT_EQ(t->height, saved_tile.height);
  EXPECT_EQ(t->viewrow, saved_tile.viewrow);
  EXPECT_EQ(t->curcol, saved_tile.curcol);
  EXPECT_EQ(t->cells, saved_tile.cells);
  EXPECT_EQ(ch(5, 3), 0xC9);
  EXPECT_EQ(ch(61, 19), 0xBC);  // b is back
}

TEST_F(ShowTest, ZoomTakesTheWholeScreenWhenTheVirtualScreenIsLarge) {
  const int h = wn_createw(100, 100, 5, 5, 1, 1, 5, 20, 0, 5, nullptr, nullptr);
  wn_openw(h);
  wn_zoomw();
  EXPECT_EQ(ch(1, 1), 0xC9);
  EXPECT_EQ(ch(80, 25), 0xBC);
  EXPECT_EQ(wn_table[h]->tiles[0]->height, 23);
  wn_zoomw();
  EXPECT_EQ(wn_table[h]->tiles[0]->height, 5);
}

TEST_F(ShowTest, ZoomNeedsAnActiveWindowAndTile) {
  script().keys({kEnter, kEnter});
  EXPECT_EQ(wn_zoomw(), WN_NOACTWIN);
  EXPECT_EQ(row_text(0).substr(0, 42), "No active window to operate on in wn_zoomw");
  const int a = make_a();
  wn_openw(a);
  wn_table[a]->acttile = 3;
  EXPECT_EQ(wn_zoomw(), WN_NOACTTILE);
  EXPECT_EQ(row_text(0).substr(0, 40), "No active tile to operate on in wn_zoomw");
  EXPECT_EQ(wn_zoomed, 0);
}

TEST_F(ShowTest, SwapOfAdjacentWindowsExchangesTheirOrder) {
  const int a = make_a(), b = make_b(), c = make_c();
  wn_openw(a);
  wn_openw(b);
  wn_openw(c);
  EXPECT_EQ(wn_swapw(a, b), 0);
  EXPECT_EQ(wn_bottom, b);
  EXPECT_EQ(wn_table[b]->above, a);
  EXPECT_EQ(wn_table[a]->below, b);
  EXPECT_EQ(wn_table[a]->above, c);
  EXPECT_EQ(wn_table[c]->below, a);
  EXPECT_EQ(wn_top, c);
  EXPECT_EQ(ch(36, 12), 0xBC);  // a now over b

  EXPECT_EQ(wn_swapw(c, a), 0);  // the upper one first: b, c, a
  EXPECT_EQ(wn_table[b]->above, c);
  EXPECT_EQ(wn_table[c]->below, b);
  EXPECT_EQ(wn_table[c]->above, a);
  EXPECT_EQ(wn_table[a]->below, c);
  EXPECT_EQ(wn_table[a]->above, NO_WINDOW);
  EXPECT_EQ(wn_top, a);
  EXPECT_EQ(wn_active, a);
}

TEST_F(ShowTest, SwapWithAHiddenUnlistedWindowPutsItInPlace) {
  const int a = make_a(), b = make_b(), c = make_c();
  wn_openw(a);
  wn_openw(b);
  EXPECT_EQ(wn_swapw(b, c), 0);
  EXPECT_EQ(wn_top, c);
  EXPECT_EQ(wn_active, c);
  EXPECT_EQ(wn_table[c]->hidden, 0);
  EXPECT_EQ(wn_table[c]->below, a);
  EXPECT_EQ(wn_table[a]->above, c);
  EXPECT_EQ(wn_table[b]->hidden, 1);
  EXPECT_TRUE(unlisted(b));
  EXPECT_EQ(ch(50, 2), 0xC9);
  EXPECT_TRUE(background_in(37, 13, 61, 19));
}

TEST_F(ShowTest, SuspendedWindowTakesOutputThatShowsOnResume) {
  const int a = make_a(), b = make_b();
  wn_openw(a);
  wn_openw(b);
  vs_printf(b, 0, 15, 0, "before");
  EXPECT_EQ(wn_suspw(b), 0);
  const int copy = wn_table[b]->suspcopy;
  EXPECT_GT(copy, 0);
  EXPECT_EQ(wn_active, copy);
  EXPECT_EQ(wn_top, copy);
  EXPECT_EQ(wn_table[b]->hidden, 1);
  EXPECT_TRUE(unlisted(b));
  const auto screen = snapshot();
  vs_printf(b, 0, 15, 0, " during");
  EXPECT_TRUE(snapshot() == screen);

  EXPECT_EQ(wn_suspw(b), 0);
  EXPECT_EQ(wn_table[b]->suspcopy, 0);
  EXPECT_EQ(wn_table[copy], nullptr);
  EXPECT_EQ(wn_active, b);
  EXPECT_EQ(wn_top, b);
  EXPECT_EQ(text_at(20, 8, 13), "before during");
  EXPECT_EQ(wn_allocs, live_blocks());
}

TEST_F(ShowTest, OpeningASuspendedWindowResumesIt) {
  const int a = make_a();
  wn_openw(a);
  wn_suspw(a);
  vs_printf(a, 0, 15, 0, "later");
  EXPECT_EQ(wn_openw(a), 0);
  EXPECT_EQ(wn_table[a]->suspcopy, 0);
  EXPECT_EQ(text_at(5, 3, 5), "later");
  EXPECT_EQ(wn_allocs, live_blocks());
}

TEST_F(ShowTest, SuspensionNeverUsesHandle0AsItsCopy) {
  const int a = make_a(), b = make_b();
  wn_openw(b);
  wn_delw(a);  // handle 0 is free again
  EXPECT_EQ(wn_suspw(b), 0);
  EXPECT_EQ(wn_table[b]->suspcopy, 2);
  EXPECT_EQ(wn_table[0], nullptr);
  EXPECT_EQ(wn_allocs, live_blocks());
  wn_suspw(b);
  EXPECT_EQ(wn_table[2], nullptr);
}

TEST_F(ShowTest, SuspensionWithoutMemoryLeavesTheWindowAsItWas) {
  wn_errmsgs = 0;
  const int a = make_a();
  wn_openw(a);
  const int allocs = wn_allocs;
  script().key(kEnter);
  wn_failalloc_after(0);
  EXPECT_EQ(wn_suspw(a), WN_NOMEM);
  wn_failalloc_after(-1);
  EXPECT_EQ(wn_table[a]->suspcopy, 0);
  EXPECT_EQ(wn_table[a]->hidden, 0);
  EXPECT_EQ(wn_table[1], nullptr);
  EXPECT_EQ(wn_active, a);
  EXPECT_EQ(wn_allocs, allocs + 1);
}

// A suspension link given at creation is taken at its word: the first open
// resumes from it; a handle that names no window is reported by the swap
// and the deletion, and the window then opens as usual.
TEST_F(ShowTest, SuspensionLinkGivenAtCreation) {
  const int h = wn_createw(20, 80, 5, 3, 1, 1, 8, 30, 7, 5, nullptr, nullptr);
  EXPECT_EQ(wn_table[h]->suspcopy, 7);
  script().keys({kEnter, kEnter});
  EXPECT_EQ(wn_openw(h), 0);
  EXPECT_EQ(text_at(0, 0, 35), "Passed bad window handle to wn_delw");
  EXPECT_EQ(wn_table[h]->suspcopy, 0);
  EXPECT_EQ(wn_active, h);
  EXPECT_EQ(ch(5, 3), 0xC9);
}

struct BadShow {
  const char* what;
  std::function<int()> call;
  const char* message;
};

void PrintTo(const BadShow& c, std::ostream* os) { *os << c.what; }

class ShowBadHandles : public ShowTest, public ::testing::WithParamInterface<BadShow> {};

TEST_P(ShowBadHandles, AreReported) {
  make_a();
  script().key(kEnter);
  EXPECT_EQ(GetParam().call(), WN_BADHANDLE);
  EXPECT_EQ(row_text(0).substr(0, std::string(GetParam().message).size()), GetParam().message);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ShowBadHandles,
    ::testing::Values(
        BadShow{"openw", [] { return wn_openw(5); }, "Passed bad window handle to wn_openw"},
        BadShow{"closew", [] { return wn_closew(300); }, "Passed bad window handle to wn_closew"},
        BadShow{"hidew", [] { return wn_hidew(-2); }, "Passed bad window handle to wn_hidew"},
        BadShow{"swapw_first", [] { return wn_swapw(1, 0); },
                "Passed bad window handle to wn_swapw"},
        BadShow{"swapw_second", [] { return wn_swapw(0, NO_WINDOW); },
                "Passed bad window handle to wn_swapw"},
        BadShow{"suspw", [] { return wn_suspw(1); }, "Passed bad window handle to wn_suspw"}),
    [](const ::testing::TestParamInfo<BadShow>& param_info) { return param_info.param.what; });

}  // namespace
