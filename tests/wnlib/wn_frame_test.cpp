// Frames: outlines of the five types, names, separators and scroll bars.
#include <string>

#include "support/wn_fixture.hpp"
#include "wn_testkit.hpp"
#include "wnlib/wnlib.hpp"

namespace {

using namespace testing_pc;
using namespace wn_testkit;

constexpr std::uint8_t kFrame = 0x03;  // the inactive frame attribute
constexpr std::uint8_t kTile = 0x0F;   // the tile attribute

class FrameTest : public WnTest {
 protected:
  void SetUp() override {
    WnTest::SetUp();
    fill_screen('.', 0x07);
    init_as_reader();
  }
  // A window drawn by its frame alone; bars off unless asked for.
  static int framed(int x, int y, int height, int width, int border, int barkind = 0,
                    const char* name = nullptr, const char* tilename = nullptr) {
    const int h = wn_createw(40, 80, x, y, 1, 1, height, width, 0, border, name, tilename);
    wn_table[h]->tiles[0]->barkind = static_cast<std::uint8_t>(barkind);
    return h;
  }
  // 1-based screen cell.
  static std::uint8_t ch(int col, int row) { return char_at(col - 1, row - 1); }
  static std::uint8_t at(int col, int row) { return attr_at(col - 1, row - 1); }
};

TEST_F(FrameTest, FullBoxWithTheDefaultSet) {
  const int h = framed(2, 10, 10, 76, 5);
  EXPECT_EQ(wn_drawframe(h), 0);
  EXPECT_EQ(ch(2, 10), 0xC9);
  EXPECT_EQ(ch(79, 10), 0xBB);
  EXPECT_EQ(ch(2, 21), 0xC8);
  EXPECT_EQ(ch(79, 21), 0xBC);
  for (int c = 3; c <= 78; ++c) {
    ASSERT_EQ(ch(c, 10), 0xCD) << c;
    ASSERT_EQ(ch(c, 21), 0xCD) << c;
  }
  for (int r = 11; r <= 20; ++r) {
    ASSERT_EQ(ch(2, r), 0xBA) << r;
    ASSERT_EQ(ch(79, r), 0xBA) << r;
  }
  EXPECT_TRUE(attrs_are(1, 9, 78, kFrame));
  EXPECT_EQ(ch(1, 10), '.');
  EXPECT_EQ(ch(80, 10), '.');
  EXPECT_EQ(ch(3, 11), '.');  // the interior is not the frame's
  EXPECT_EQ(ch(2, 22), '.');
}

// Partial frames: one corner and the two sides that meet there, each one
// cell short of a full side.
TEST_F(FrameTest, PartialFramesDrawOneCornerAndTwoShortSides) {
  struct Case {
    int type;
    int corner_col, corner_row;
    std::uint8_t corner;
    int side_col, side_from, side_to;  // vertical side
    int line_row, line_from, line_to;  // horizontal side
  };
  // Window at (10, 5), interior 20 x 6: frame columns 10..31, rows 5..12.
  const Case cases[] = {
      {1, 10, 5, 0xC9, 10, 6, 10, 5, 11, 29},
      {2, 31, 5, 0xBB, 31, 6, 10, 5, 12, 30},
      {3, 10, 12, 0xC8, 10, 7, 11, 12, 11, 29},
      {4, 31, 12, 0xBC, 31, 7, 11, 12, 12, 30},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    fill_screen('.', 0x07);
    wn_drawbox(10, 5, 6, 20, c.type, wn_borders[0], 3, 0);
    EXPECT_EQ(ch(c.corner_col, c.corner_row), c.corner);
    int drawn = 0;
    for (int r = 1; r <= 25; ++r) {
      for (int col = 1; col <= 80; ++col) drawn += ch(col, r) != '.';
    }
    EXPECT_EQ(drawn, 1 + (c.side_to - c.side_from + 1) + (c.line_to - c.line_from + 1));
    for (int r = c.side_from; r <= c.side_to; ++r) EXPECT_EQ(ch(c.side_col, r), 0xBA) << r;
    for (int col = c.line_from; col <= c.line_to; ++col) {
      EXPECT_EQ(ch(col, c.line_row), 0xCD) << col;
    }
  }
  fill_screen('.', 0x07);
  wn_drawbox(10, 5, 6, 20, 5, nullptr, 3, 0);  // no set: nothing
  wn_drawbox(10, 5, 6, 20, 0, wn_borders[0], 3, 0);
  EXPECT_EQ(ch(10, 5), '.');
}

TEST_F(FrameTest, FramelessWindowHasNoFrame) {
  const int h = wn_createw(40, 80, 10, 5, 1, 1, 6, 20, 0, 0, "Name", "Tile");
  const auto screen = snapshot();
  EXPECT_EQ(wn_drawframe(h), WN_NOTDRAWN);
  EXPECT_TRUE(snapshot() == screen);
}

TEST_F(FrameTest, CentredTileNameOnThePickList) {
  static const char kName[] = " ESC or Q to Exit ";
  const int h = framed(2, 10, 10, 76, 5, 0, nullptr, kName);
  wn_drawframe(h);
  // The bracket cell at x + 29, the name from x + 30, on the bottom line.
  EXPECT_EQ(ch(31, 21), ' ');
  EXPECT_EQ(at(31, 21), kFrame);
  EXPECT_EQ(text_at(31, 20, 18), kName);
  EXPECT_TRUE(attrs_are(31, 20, 18, kTile));
  EXPECT_EQ(ch(50, 21), ' ');
  EXPECT_EQ(at(50, 21), kFrame);
  EXPECT_EQ(ch(30, 21), 0xCD);
  EXPECT_EQ(ch(51, 21), 0xCD);
}

TEST_F(FrameTest, NamesArePlacedByPositionAndCutToFit) {
  struct Case {
    const char* name;
    int namepos, width;
    int start;  // column of the leading bracket cell; the window is at 10
    const char* shown;
  } cases[] = {
      {"Title", 0, 20, 11, "Title"},
      {"Title", 1, 20, 11 + (20 - 5 - 2) / 2, "Title"},
      {"Title", 2, 20, 10 + 20 - 5 - 1, "Title"},
      {"Title", 7, 20, 11, "Title"},  // any other position counts as left
      {"ABCDEFGHIJKLMNOP", 0, 10, 11, "ABCDEFGH"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.namepos);
    fill_screen('.', 0x07);
    const int h = framed(10, 5, 4, c.width, 5, 0, c.name);
    wn_table[h]->namepos = static_cast<std::uint8_t>(c.namepos);
    wn_drawframe(h);
    const int n = static_cast<int>(std::string(c.shown).size());
    EXPECT_EQ(ch(c.start, 5), ' ');
    EXPECT_EQ(text_at(c.start, 4, n), c.shown);
    EXPECT_EQ(ch(c.start + n + 1, 5), ' ');
    EXPECT_TRUE(attrs_are(c.start - 1, 4, n + 2, kFrame));
    wn_delw(h);
  }
}

TEST_F(FrameTest, NoWindowNameOnNarrowFramesOrFramesWithoutTop) {
  struct Case {
    int border, width;
  } cases[] = {{5, 3}, {3, 20}, {4, 20}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.border);
    fill_screen('.', 0x07);
    const int h = framed(10, 5, 4, c.width, c.border, 0, "Name");
    wn_drawframe(h);
    EXPECT_EQ(text_at(0, 4, 80).find('N'), std::string::npos);
    wn_delw(h);
  }
}

// Two panes: the separator, its junctions and the tile names, by frame type.
TEST_F(FrameTest, SeparatorsAndJunctionsByFrameType) {
  struct Case {
    int type;
    int left_junction, right_junction;  // column, or 0 when none
    int sep_from, sep_to;
    bool last_name;  // the last pane's name on the bottom line
  };
  // Window at (10, 5), interior 20 x 10; tile 0 has 4 rows: separator row 10.
  const Case cases[] = {
      {5, 10, 31, 11, 30, true},
      {1, 10, 0, 11, 29, false},
      {2, 0, 31, 12, 30, false},
      {3, 10, 0, 11, 29, true},
      {4, 0, 31, 12, 30, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.type);
    fill_screen('.', 0x07);
    const int h = framed(10, 5, 10, 20, c.type);
    const int t1 = split_last_tile(h, 4, 40, 80, "B");
    wn_table[h]->tiles[t1]->barkind = 0;
    wn_table[h]->tiles[t1]->namepos = 0;
    wn_drawframe(h);
    EXPECT_EQ(ch(10, 10), c.left_junction ? 0xCC : '.');
    EXPECT_EQ(ch(31, 10), c.right_junction ? 0xB9 : '.');
    for (int col = 11; col <= 30; ++col) {
      const bool in = col >= c.sep_from && col <= c.sep_to;
      EXPECT_EQ(ch(col, 10), in ? 0xCD : '.') << col;
    }
    EXPECT_EQ(ch(12, 16) == 'B', c.last_name);
    wn_delw(h);
  }
}

TEST_F(FrameTest, FiveBorderSets) {
  for (int s = 0; s < 5; ++s) {
    SCOPED_TRACE(s);
    fill_screen('.', 0x07);
    const int h = framed(10, 5, 10, 20, 5);
    split_last_tile(h, 4, 40, 80);
    wn_table[h]->tiles[1]->barkind = 0;
    wn_table[h]->borderset = wn_borders[s];
    wn_drawframe(h);
    const std::uint8_t* set = wn_borders[s];
    EXPECT_EQ(ch(10, 5), set[0]);
    EXPECT_EQ(ch(31, 5), set[1]);
    EXPECT_EQ(ch(31, 16), set[2]);
    EXPECT_EQ(ch(10, 16), set[3]);
    EXPECT_EQ(ch(20, 5), set[4]);
    EXPECT_EQ(ch(20, 16), set[4]);
    EXPECT_EQ(ch(10, 7), set[5]);
    EXPECT_EQ(ch(31, 12), set[5]);
    EXPECT_EQ(ch(20, 10), set[10]);
    EXPECT_EQ(ch(10, 10), set[11]);
    EXPECT_EQ(ch(31, 10), set[12]);
    wn_delw(h);
  }
  // Set 2: a double frame with a single separator; set 1 single lines.
  EXPECT_EQ(wn_borders[2][4], 0xCD);
  EXPECT_EQ(wn_borders[2][10], 0xC4);
  EXPECT_EQ(wn_borders[1][0], 0xDA);
}

TEST_F(FrameTest, VerticalTrackAndThumb) {
  const int h = framed(2, 5, 16, 76, 5, 2);
  wn_tile* t = wn_table[h]->tiles[0];
  t->barstate = 2;
  t->vfrac = 0.5;
  wn_drawbars(h, 0);
  // ty = 6: up arrow at 6, down arrow at 21, track 7..20, thumb at 7 + 6.
  EXPECT_EQ(ch(79, 6), 0x1E);
  EXPECT_EQ(ch(79, 21), 0x1F);
  EXPECT_EQ(at(79, 6), kFrame);
  int track = 0;
  for (int r = 7; r <= 20; ++r) {
    track += ch(79, r) == 0xB0 || ch(79, r) == 0xB2;
    EXPECT_EQ(at(79, r), kTile);
  }
  EXPECT_EQ(track, 14);
  EXPECT_EQ(ch(79, 13), 0xB2);
  struct Pos {
    double frac;
    int row;
  } thumbs[] = {{0.0, 7}, {1.0, 20}, {0.99, 19}};
  for (const Pos& p : thumbs) {
    t->vfrac = p.frac;
    wn_drawbars(h, 0);
    EXPECT_EQ(ch(79, p.row), 0xB2) << p.frac;
  }
}

TEST_F(FrameTest, BarsFollowKindAndState) {
  struct Case {
    int barkind, barstate;
    bool varrows, harrows, vtrack, htrack;
  } cases[] = {
      {0, 3, false, false, false, false}, {3, 0, true, true, false, false},
      {3, 3, true, true, true, true},     {1, 3, false, true, true, true},
      {2, 2, true, false, true, false},   {2, 1, true, false, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.barkind * 10 + c.barstate);
    fill_screen('.', 0x07);
    const int h = framed(10, 5, 8, 30, 5, c.barkind);
    wn_table[h]->tiles[0]->barstate = static_cast<std::uint8_t>(c.barstate);
    wn_drawbars(h, 0);
    // Right column 41, rows 6..13; bottom line row 14, columns 11..40.
    EXPECT_EQ(ch(41, 6) == 0x1E && ch(41, 13) == 0x1F, c.varrows);
    EXPECT_EQ(ch(11, 14) == 0x11 && ch(40, 14) == 0x10, c.harrows);
    EXPECT_EQ(ch(41, 7) == 0xB2 && ch(41, 12) == 0xB0, c.vtrack);
    EXPECT_EQ(ch(12, 14) == 0xB2 && ch(39, 14) == 0xB0, c.htrack);
    if (!c.varrows && !c.vtrack) {
      EXPECT_EQ(ch(41, 6), '.');
    }
    wn_delw(h);
  }
}

TEST_F(FrameTest, NamedTileNeverShowsAHorizontalTrack) {
  const int h = framed(10, 5, 8, 30, 5, 3, nullptr, "T");
  wn_table[h]->tiles[0]->barstate = 3;
  wn_drawframe(h);
  EXPECT_EQ(ch(11, 14), 0x11);  // arrows are drawn
  EXPECT_EQ(ch(12, 14), 0xCD);  // no track
  EXPECT_EQ(ch(41, 7), 0xB2);   // the vertical track is
}

TEST_F(FrameTest, BarsOnlyOnFullBoxes) {
  const int h = framed(10, 5, 8, 30, 2, 3);
  wn_table[h]->tiles[0]->barstate = 3;
  wn_drawbars(h, 0);
  EXPECT_EQ(ch(41, 6), '.');
  EXPECT_EQ(ch(41, 7), '.');
}

}  // namespace
