// Direct video output: texts, boxes, centring, panels, clearing and the
// cursor, read back from video memory.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <algorithm>
#include <utility>
#include <vector>

#include "platform/pc/video.hpp"
#include "screen/screen.hpp"
#include "support/pc_fixture.hpp"

namespace {

using testing_pc::attr_at;
using testing_pc::attrs_are;
using testing_pc::char_at;
using testing_pc::row_text;
using testing_pc::screen_bytes;
using testing_pc::text_at;

class ScreenTest : public testing_pc::PcTest {};

std::string digits(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += static_cast<char>('0' + i % 10);
  return s;
}

TEST_F(ScreenTest, TextRunsOnIntoTheNextRow) {
  const std::string t = digits(80);
  screen_puts(t.c_str(), 0, 3, 0x1E);
  EXPECT_EQ(row_text(3), t);
  EXPECT_TRUE(attrs_are(0, 3, 80, 0x1E));
  EXPECT_EQ(char_at(0, 4), ' ');

  screen_puts(t.c_str(), 1, 6, 0x2F);
  EXPECT_EQ(text_at(1, 6, 79), t.substr(0, 79));
  EXPECT_EQ(char_at(0, 7), '9');
  EXPECT_EQ(attr_at(0, 7), 0x2F);
  EXPECT_EQ(char_at(1, 7), ' ');
}

TEST_F(ScreenTest, TextStopsAtTheLastCellOfTheScreen) {
  std::string before = screen_bytes();
  const std::string t = digits(80) + "X";
  screen_puts(t.c_str(), 0, 24, 0x70);
  EXPECT_EQ(row_text(24), t.substr(0, 80));
  // Nothing else changed: no wrap to the top, no cell past the screen.
  std::string after = screen_bytes();
  EXPECT_EQ(after.substr(0, 24 * 160), before.substr(0, 24 * 160));
  EXPECT_EQ(pc::video::segment(pc::video::kColourSegment)[4000], ' ');
}

TEST_F(ScreenTest, AtMost255CharactersAreWritten) {
  const std::string t(300, 'A');
  screen_puts(t.c_str(), 0, 0, 0x07);
  EXPECT_EQ(text_at(0, 0, 255), std::string(255, 'A'));
  EXPECT_EQ(char_at(255 % 80, 255 / 80), ' ');
}

TEST_F(ScreenTest, ColourWritesBlankTheDisplayAround) {
  using Log = std::vector<std::pair<std::uint16_t, std::uint8_t>>;
  pc::video::clear_port_log();
  screen_puts("Hi", 0, 0, 0x07);
  EXPECT_EQ(pc::video::port_log(), (Log{{0x3D8, 0x21}, {0x3D8, 0x29}}));
  pc::video::clear_port_log();
  screen_box(0, 0, 10, 5, 0x07);
  EXPECT_EQ(pc::video::port_log(), (Log{{0x3D8, 0x21}, {0x3D8, 0x29}}));
}

TEST_F(ScreenTest, MonochromeWritesGoToTheMonoBufferWithoutPortWrites) {
  pc::video::reset(/*mono=*/true);
  pc::video::clear_port_log();
  const auto colour_before = std::vector<std::uint8_t>(
      pc::video::segment(pc::video::kColourSegment).begin(),
      pc::video::segment(pc::video::kColourSegment).begin() + 4000);
  screen_puts("Mono", 2, 1, 0x70);
  screen_box(0, 5, 9, 8, 0x0F);
  screen_panel(20, 10, 60, 14, " T ", " B ", 0x07, 0x0F, 0x0F);
  EXPECT_TRUE(pc::video::port_log().empty());
  const auto mono = pc::video::segment(pc::video::kMonoSegment);
  EXPECT_EQ(mono[(1 * 80 + 2) * 2], 'M');
  EXPECT_EQ(mono[(1 * 80 + 2) * 2 + 1], 0x70);
  EXPECT_EQ(mono[(5 * 80 + 0) * 2], 0xC9);
  EXPECT_TRUE(std::equal(colour_before.begin(), colour_before.end(),
                         pc::video::segment(pc::video::kColourSegment).begin()));
}

TEST_F(ScreenTest, BoxCornersAndEdges) {
  screen_box(2, 1, 12, 6, 0x1F);
  EXPECT_EQ(char_at(2, 1), 0xC9);
  EXPECT_EQ(char_at(12, 1), 0xBB);
  EXPECT_EQ(char_at(2, 6), 0xC8);
  EXPECT_EQ(char_at(12, 6), 0xBC);
  for (int c = 3; c <= 11; ++c) {
    EXPECT_EQ(char_at(c, 1), 0xCD);
    EXPECT_EQ(char_at(c, 6), 0xCD);
  }
  for (int r = 2; r <= 5; ++r) {
    EXPECT_EQ(char_at(2, r), 0xBA);
    EXPECT_EQ(char_at(12, r), 0xBA);
    EXPECT_EQ(text_at(3, r, 9), std::string(9, ' ')) << "the interior is not touched";
  }
  EXPECT_TRUE(attrs_are(2, 1, 11, 0x1F));
  EXPECT_EQ(char_at(13, 1), ' ');
  EXPECT_EQ(char_at(2, 7), ' ');
}

TEST_F(ScreenTest, CentringIsOn79Columns) {
  struct Case {
    int length, column;
  };
  const Case cases[] = {{79, 0}, {78, 0}, {77, 1}, {44, 17}, {43, 18}, {33, 23}, {1, 39}};
  for (const Case& c : cases) {
    pc::video::reset();
    const std::string t(static_cast<std::size_t>(c.length), 'C');
    screen_centre(t.c_str(), 3, 0x1F);
    EXPECT_EQ(text_at(c.column, 3, c.length), t) << c.length;
    if (c.column > 0) {
      EXPECT_EQ(char_at(c.column - 1, 3), ' ') << c.length;
    }
    EXPECT_EQ(attr_at(c.column, 3), 0x1F);
  }
}

TEST_F(ScreenTest, PanelCaptions) {
  struct Case {
    const char* top;
    const char* bottom;
    int top_col;     // -1: no caption written on that edge
    int bottom_col;
  };
  const std::string w80(79, 'W');  // W = 79 on a 0..79 box
  const std::string w78(78, 'w');
  const Case cases[] = {
      {" MAIN MENU ", "", 35, -1},
      {" INSTRUCTIONS ", " Quillpak v3.0 ", 33, 33},
      {w80.c_str(), w78.c_str(), -1, 1},
      {"", "", -1, -1},
  };
  for (const Case& c : cases) {
    pc::video::reset();
    screen_panel(0, 17, 79, 24, c.top, c.bottom, 0x01, 0x04, 0x0E);
    if (c.top_col < 0) {
      EXPECT_EQ(text_at(1, 17, 78), std::string(78, '\xCD')) << c.top;
    } else {
      EXPECT_EQ(text_at(c.top_col, 17, static_cast<int>(std::strlen(c.top))), c.top);
      EXPECT_EQ(attr_at(c.top_col, 17), 0x04);
      EXPECT_EQ(char_at(c.top_col - 1, 17), 0xCD);
    }
    if (c.bottom_col < 0) {
      EXPECT_EQ(text_at(1, 24, 78), std::string(78, '\xCD')) << c.bottom;
    } else {
      EXPECT_EQ(text_at(c.bottom_col, 24, static_cast<int>(std::strlen(c.bottom))), c.bottom);
      EXPECT_EQ(attr_at(c.bottom_col, 24), 0x0E);
    }
    EXPECT_EQ(char_at(0, 17), 0xC9);
    EXPECT_EQ(char_at(79, 24), 0xBC);
  }
}

TEST_F(ScreenTest, ClearingGivesWhiteOnBlackInsideABlueBox) {
  for (int r = 0; r < 25; ++r) screen_puts(std::string(80, '#').c_str(), 0, r, 0x4E);
  screen_panel(10, 5, 30, 10, "", "", 0x1F, 0x1F, 0x1F);
  for (int r = 6; r <= 9; ++r) {
    EXPECT_EQ(text_at(11, r, 19), std::string(19, ' '));
    EXPECT_TRUE(attrs_are(11, r, 19, 0x0F)) << r;
    EXPECT_EQ(char_at(31, r), '#') << "outside the box is untouched";
  }
  EXPECT_EQ(attr_at(10, 6), 0x1F);

  screen_clear(0, 0, 79, 24);
  for (int r = 0; r < 25; ++r) EXPECT_TRUE(attrs_are(0, r, 80, 0x0F)) << r;
}

TEST_F(ScreenTest, CursorGoesToPageZeroAndCanBeParkedBelowTheScreen) {
  cursor_to(7, 12);
  auto c = pc::video::get_cursor(0);
  EXPECT_EQ(c.col, 7);
  EXPECT_EQ(c.row, 12);
  cursor_to(1, 25);
  EXPECT_EQ(pc::video::get_cursor(0).row, 25);
  EXPECT_FALSE(pc::video::hardware_cursor().visible);
}

}  // namespace
