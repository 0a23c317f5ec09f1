#include "platform/terminal/frame_source.hpp"

#include <gtest/gtest.h>

#include "platform/pc/mouse.hpp"
#include "platform/pc/video.hpp"
#include "support/pc_fixture.hpp"

namespace {

using testing_pc::PcTest;
namespace mouse = pc::mouse;
namespace video = pc::video;

class FrameSourceTest : public PcTest {
 protected:
  static void put(int col, int row, std::uint8_t ch, std::uint8_t attr) {
    const std::size_t i = (static_cast<std::size_t>(row) * static_cast<std::size_t>(video::cols()) +
                           static_cast<std::size_t>(col)) * 2;
    video::displayed()[i] = ch;
    video::displayed()[i + 1] = attr;
  }
  static void show_pointer_at(int col, int row) {
    mouse::Regs r{1};
    mouse::call(r);
    mouse::event(col, row, 0);
  }
};

TEST_F(FrameSourceTest, CellsComeRowByRowAsAttributeAndCharacter) {
  put(5, 2, 'A', 0x1E);
  put(79, 24, 'z', 0x70);
  const pc::Frame f = pc::frame_from_video();
  ASSERT_EQ(f.rows, 25);
  ASSERT_EQ(f.cols, 80);
  ASSERT_EQ(f.cells.size(), 25u * 80u);
  EXPECT_EQ(f.cells[f.index(2, 5)], 0x1E41);
  EXPECT_EQ(f.cells[f.index(24, 79)], 0x707A);
}

// The pointer is drawn into the cell under it (at column x / 8, row y / 8)
// and nowhere else, and only while the driver shows it.
TEST_F(FrameSourceTest, ThePointerMarksOnlyItsCellWhileShown) {
  put(12, 3, 'P', 0x07);
  put(3, 12, 'Q', 0x07);
  mouse::event(12, 3, 0);
  const pc::Frame hidden = pc::frame_from_video();
  EXPECT_EQ(hidden.cells[hidden.index(3, 12)], 0x0750) << "a hidden pointer leaves its cell as it is";

  show_pointer_at(12, 3);
  const pc::Frame shown = pc::frame_from_video();
  for (std::size_t i = 0; i < shown.cells.size(); ++i) {
    if (i == shown.index(3, 12)) {
      EXPECT_EQ(shown.cells[i], mouse::pointer_cell(hidden.cells[i]));
      EXPECT_NE(shown.cells[i], hidden.cells[i]);
    } else {
      ASSERT_EQ(shown.cells[i], hidden.cells[i]) << "cell " << i;
    }
  }
}

// The driver shows its pointer from the start, but it is drawn only once
// the mouse has been used.
TEST_F(FrameSourceTest, NoPointerIsDrawnBeforeTheMouseIsUsed) {
  mouse::Regs r{1};
  mouse::call(r);
  ASSERT_TRUE(mouse::pointer_visible());
  const pc::Frame before = pc::frame_from_video();
  const int col = mouse::state().x / 8, row = mouse::state().y / 8;
  EXPECT_EQ(before.cells[before.index(row, col)], 0x0720) << "no inverted cell at start";
  mouse::event(col, row, 0);
  const pc::Frame after = pc::frame_from_video();
  EXPECT_EQ(after.cells[after.index(row, col)], mouse::pointer_cell(0x0720));
}

// One row short: the rows the rule keeps, with the cursor and the pointer
// where those rows went.
TEST_F(FrameSourceTest, OneRowShortTheViewMovesCursorAndPointerWithTheRows) {
  const std::string_view hint = "Use Arrow Keys To Scroll";
  for (std::size_t i = 0; i < hint.size(); ++i) put(10 + static_cast<int>(i), 24, hint[i], 0x1F);
  put(0, 0, 0xC9, 0x07);  // a top border: it goes first
  put(79, 0, 0xBB, 0x07);
  put(7, 8, 'M', 0x07);
  video::set_cursor_pos(0, 8, 61);
  video::set_cursor_shape(6, 7);
  show_pointer_at(7, 8);

  const pc::View v = pc::view_from_video(24);
  EXPECT_EQ(v.first_row, 1);
  ASSERT_EQ(v.frame.rows, 24);
  ASSERT_EQ(v.frame.cells.size(), 24u * 80u);
  EXPECT_EQ(v.frame.cells[v.frame.index(23, 10)], 0x1F55) << "the hint line is the last row";
  EXPECT_EQ(v.frame.cursor_row, 7);
  EXPECT_EQ(v.frame.cursor_col, 61);
  EXPECT_TRUE(v.frame.cursor_visible);
  EXPECT_EQ(v.frame.cells[v.frame.index(7, 7)], mouse::pointer_cell(0x074D));

  video::set_cursor_pos(0, 0, 5);  // the visible cursor on the top row keeps it
  const pc::View top = pc::view_from_video(24);
  EXPECT_EQ(top.first_row, 0);
  EXPECT_EQ(top.frame.cursor_row, 0);
  EXPECT_TRUE(top.frame.cursor_visible);
  EXPECT_EQ(top.frame.cells[top.frame.index(8, 7)], mouse::pointer_cell(0x074D));
  video::set_cursor_shape(0x26, 7);  // hidden there, it goes with its row
  const pc::View hidden = pc::view_from_video(24);
  EXPECT_EQ(hidden.first_row, 1);
  EXPECT_FALSE(hidden.frame.cursor_visible);

  const pc::View whole = pc::view_from_video(25);
  EXPECT_EQ(whole.first_row, 0);
  EXPECT_EQ(whole.frame.rows, 25);
}

TEST_F(FrameSourceTest, TheHardwareCursorComesWithItsVisibility) {
  video::set_cursor_pos(0, 20, 70);
  video::set_cursor_shape(6, 7);
  pc::Frame f = pc::frame_from_video();
  EXPECT_EQ(f.cursor_row, 20);
  EXPECT_EQ(f.cursor_col, 70);
  EXPECT_TRUE(f.cursor_visible);
  video::set_cursor_shape(0x26, 7);  // bit 5: no cursor
  f = pc::frame_from_video();
  EXPECT_FALSE(f.cursor_visible);
}

}  // namespace
