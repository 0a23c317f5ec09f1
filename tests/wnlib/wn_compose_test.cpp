// Freeze and defrost, pane updates, the save-under and the refresh.
#include <vector>

#include "platform/pc/video.hpp"
#include "support/wn_fixture.hpp"
#include "wn_testkit.hpp"
#include "wnlib/wnlib.hpp"

namespace {

using namespace testing_pc;
using namespace wn_testkit;

class ComposeTest : public WnTest {
 protected:
  void SetUp() override {
    WnTest::SetUp();
    fill_screen('.', 0x07);
    init_as_reader();
  }
  static void fill_compbuf(std::uint8_t ch) {
    for (int i = 0; i < v_rows * v_cols; ++i) wn_compbuf[i] = {ch, 0x2F};
  }
  // Fill a tile's virtual screen: row r holds the letter 'a' + r - 1.
  static void letter_rows(int w, int t) {
    const wn_tile* tile = wn_table[w]->tiles[t];
    for (int r = 1; r <= tile->vsrows; ++r) {
      for (int c = 1; c <= tile->vscols; ++c) {
        vcell(w, t, c, r) = {static_cast<std::uint8_t>('a' + (r - 1) % 26), 0x1E};
      }
    }
  }
};

TEST_F(ComposeTest, OnlyTheOutermostDefrostCopiesAndOnlyItsRectangle) {
  wn_freeze();
  wn_freeze();
  EXPECT_EQ(v_target, wn_compbuf);
  fill_compbuf('c');
  wn_defrost(1, 1, 80, 25);
  EXPECT_EQ(wn_frozen, 1);
  EXPECT_EQ(v_target, wn_compbuf);
  EXPECT_EQ(row_text(0), std::string(80, '.'));
  wn_defrost(5, 5, 6, 6);
  EXPECT_EQ(wn_frozen, 0);
  EXPECT_EQ(v_target, v_screen);
  EXPECT_EQ(text_at(3, 4, 4), ".cc.");
  EXPECT_EQ(text_at(3, 5, 4), ".cc.");
  EXPECT_EQ(attr_at(4, 4), 0x2F);
  EXPECT_EQ(text_at(3, 6, 4), "....");
}

TEST_F(ComposeTest, DefrostWithNothingFrozenStillCopies) {
  fill_compbuf('d');
  wn_defrost(1, 25, 3, 25);
  EXPECT_EQ(wn_frozen, 0);
  EXPECT_EQ(text_at(0, 24, 4), "ddd.");
}

// A frameless window's first pane takes the top frame row and the frame
// columns; the second pane starts where a framed one would and shows one
// row more than its height.
TEST_F(ComposeTest, FramelessPanesCoverTheFrameRows) {
  const int h = wn_createw(20, 80, 1, 3, 1, 1, 10, 78, 0, 0, nullptr, nullptr);
  const int t1 = split_last_tile(h, 4, 20, 80);
  letter_rows(h, 0);
  letter_rows(h, t1);
  ASSERT_EQ(wn_table[h]->tiles[t1]->top, 5);
  ASSERT_EQ(wn_table[h]->tiles[t1]->height, 5);
  EXPECT_EQ(wn_updatet(h, 0), 0);
  // Screen rows 3..8 (1-based) show virtual rows a..f, columns 1..80.
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(row_text(2 + r), std::string(80, static_cast<char>('a' + r))) << r;
  }
  EXPECT_EQ(row_text(8), std::string(80, '.'));
  EXPECT_EQ(wn_updatet(h, t1), 0);
  // The second pane: row y + top + 1 = 9, six rows.
  for (int r = 0; r < 6; ++r) {
    EXPECT_EQ(row_text(8 + r), std::string(80, static_cast<char>('a' + r))) << r;
  }
  EXPECT_EQ(row_text(14), std::string(80, '.'));

  wn_table[h]->tiles[t1]->closed = 1;
  EXPECT_EQ(wn_updatet(h, t1), WN_NOTDRAWN);
}

TEST_F(ComposeTest, DrawingRoutinesCheckTheirHandle) {
  script().keys({kEnter, kEnter, kEnter});
  EXPECT_EQ(wn_draww(4), WN_BADHANDLE);
  EXPECT_EQ(text_at(0, 0, 36), "Passed bad window handle to wn_draww");
  EXPECT_EQ(wn_updatew(4), WN_BADHANDLE);
  EXPECT_EQ(text_at(0, 0, 38), "Passed bad window handle to wn_updatew");
  EXPECT_EQ(wn_updatet(4, 0), WN_BADHANDLE);
  EXPECT_EQ(text_at(0, 0, 38), "Passed bad window handle to wn_updatet");
  const int h = wn_createw(10, 80, 2, 3, 1, 1, 5, 20, 0, 5, nullptr, nullptr);
  EXPECT_EQ(wn_draww(h), WN_NOTDRAWN);
  EXPECT_EQ(wn_updatew(h), WN_NOTDRAWN);
}

TEST_F(ComposeTest, WindowEntirelyUnderTheActiveOneIsNotDrawn) {
  const int a = wn_createw(10, 80, 10, 5, 1, 1, 4, 20, 0, 5, nullptr, nullptr);
  const int b = wn_createw(10, 80, 5, 3, 1, 1, 12, 50, 0, 5, nullptr, nullptr);
  wn_openw(a);
  wn_openw(b);
  letter_rows(a, 0);
  const auto screen = snapshot();
  EXPECT_EQ(wn_covered(a), 2);
  wn_refresh(a, 0, 0, 0, 0, 0, 0);
  wn_refresh(a, 0, 0, 0, 0, 0, 1);
  EXPECT_TRUE(snapshot() == screen);
  // Once the active window goes, the lower one shows its new content.
  wn_closew(b);
  EXPECT_EQ(text_at(10, 5, 20), std::string(20, 'a'));
}

TEST_F(ComposeTest, UncoveredPaneIsUpdatedInPlace) {
  const int a = wn_createw(10, 80, 2, 2, 1, 1, 4, 20, 0, 5, nullptr, nullptr);
  const int b = wn_createw(10, 80, 40, 10, 1, 1, 4, 20, 0, 5, nullptr, nullptr);
  wn_openw(a);
  wn_openw(b);
  letter_rows(a, 0);
  EXPECT_EQ(wn_exposed(a), 1);
  wn_refresh(a, 0, 0, 0, 0, 0, 1);
  EXPECT_EQ(text_at(2, 2, 20), std::string(20, 'a'));
  EXPECT_EQ(text_at(2, 5, 20), std::string(20, 'd'));
  EXPECT_EQ(attr_at(1, 1), 0x03);  // the frame stays inactive
}

TEST_F(ComposeTest, SaveUnderHoldsWhatLayBeneathAndPutsItBack) {
  const int h = wn_createw(10, 80, 5, 4, 1, 1, 3, 6, 0, 5, nullptr, nullptr);
  for (int c = 4; c < 12; ++c) pc::video::displayed()[(3 * 80 + c) * 2] = 'u';
  wn_openw(h);
  ASSERT_NE(wn_saveunder, nullptr);
  EXPECT_EQ(wn_saveunder->x, 5);
  EXPECT_EQ(wn_saveunder->y, 4);
  EXPECT_EQ(wn_saveunder->rows, 5);
  EXPECT_EQ(wn_saveunder->cols, 8);
  for (int c = 0; c < 8; ++c) EXPECT_EQ(wn_saveunder->cells[c].ch, 'u');
  EXPECT_EQ(wn_saveunder->cells[8].ch, '.');
  EXPECT_EQ(wn_saveunder->cells[8].attr, 0x07);
  EXPECT_EQ(char_at(4, 3), 0xC9);

  wn_putunder();
  EXPECT_EQ(wn_saveunder, nullptr);
  EXPECT_EQ(text_at(4, 3, 8), "uuuuuuuu");
  EXPECT_EQ(wn_allocs, live_blocks());
  wn_putunder();  // nothing held: nothing happens
  EXPECT_EQ(text_at(4, 3, 8), "uuuuuuuu");
}

TEST_F(ComposeTest, SaveUnderWithoutMemoryDrawsTheWindowAnyway) {
  wn_errmsgs = 0;
  const int h = wn_createw(10, 80, 5, 4, 1, 1, 3, 6, 0, 5, nullptr, nullptr);
  script().key(kEnter);
  wn_failalloc_after(1);  // the record is had, its cells are not
  wn_openw(h);
  wn_failalloc_after(-1);
  EXPECT_EQ(wn_saveunder, nullptr);
  EXPECT_EQ(char_at(4, 3), 0xC9);
  EXPECT_EQ(wn_allocs, live_blocks() + 1);
}

// The active window is composed last, over a window above it in the list.
TEST_F(ComposeTest, ActiveWindowIsDrawnOnTopWhateverItsPlace) {
  const int a = wn_createw(10, 80, 10, 5, 1, 1, 6, 30, 0, 5, nullptr, nullptr);
  const int b = wn_createw(10, 80, 20, 8, 1, 1, 6, 30, 0, 5, nullptr, nullptr);
  wn_openw(a);
  wn_openw(b);
  wn_hidew(b);  // a becomes active
  wn_hidew(b);  // b shows again, inactive, above a in the list
  ASSERT_EQ(wn_active, a);
  ASSERT_EQ(wn_top, b);
  letter_rows(a, 0);
  wn_freeze();
  wn_recompose();
  wn_defrost(1, 1, 80, 25);
  // Cell (21, 9) lies in both windows' interiors: a's content shows.
  EXPECT_EQ(char_at(20, 8), 'd');
  EXPECT_EQ(attr_at(9, 4), 0x01);   // a's frame, active
  EXPECT_EQ(attr_at(50, 7), 0x03);  // b's frame beyond a, inactive
}

}  // namespace
