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
