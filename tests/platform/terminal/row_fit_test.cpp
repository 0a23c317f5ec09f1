// The row rule of a terminal one row short: which edge row is left out.
#include "platform/terminal/row_fit.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string_view>

namespace {

using pc::Frame;
using pc::RowWeight;

constexpr std::string_view kBlank = "";
// Code page 437: a top border with its title, a bottom border, the side of a box.
constexpr std::string_view kTopBorder = "\xC9\xCD\xCD\xCD MAIN MENU \xCD\xCD\xCD\xBB";
constexpr std::string_view kBottomBorder = "\xC8\xCD\xCD\xCD Quillpak v3.0 \xCD\xCD\xCD\xBC";
constexpr std::string_view kHint = "          Use Arrow Keys To Scroll ,  <PgUp> , <PgDn>";
constexpr std::string_view kText = "A dinghy, a canoe and an outboard motor";

struct Edge {
  std::string_view text;
  std::uint8_t attr = 0x07;
};

struct Case {
  const char* name;
  Edge top, bottom;
  int cursor_row = -1;  // the visible cursor's row; -1 none
  int first_row;        // the row the terminal shows first
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr int kBottom = 24;

const Case kCases[] = {
    {"BothBlankTheBottomGoes", {kBlank}, {kBlank}, -1, 0},
    {"ABlankBottomGoesBeforeText", {kText}, {kBlank}, -1, 0},
    {"ABlankTopGoesBeforeText", {kBlank}, {kHint}, -1, 1},
    {"ABlankTopGoesBeforeABorder", {kBlank}, {kBottomBorder}, -1, 1},
    {"TwoBordersTheBottomGoes", {kTopBorder}, {kBottomBorder}, -1, 0},
    {"ABorderGoesBeforeAHintLine", {kTopBorder}, {kHint, 0x1F}, -1, 1},
    {"TextAtBothEdgesTheBottomGoes", {kText}, {kHint}, -1, 0},
    {"TheCursorKeepsTheBottomRow", {kText}, {kBlank}, kBottom, 1},
    {"TheCursorKeepsTheTopRow", {kBlank}, {kHint}, 0, 0},
    {"AHiddenCursorKeepsNothing", {kBlank}, {kHint}, -1, 1},
    {"TextInItsOwnBackgroundIsBlank", {kTopBorder}, {kHint, 0x11}, -1, 0},
};

Frame screen_of(const Case& c) {
  Frame f;
  f.rows = 25;
  f.cols = 80;
  f.cells.assign(25 * 80, 0x0720);
  const auto put = [&f](int row, Edge e) {
    for (std::size_t i = 0; i < e.text.size(); ++i) {
      f.cells[f.index(row, static_cast<int>(i))] =
          static_cast<std::uint16_t>(e.attr << 8 | static_cast<std::uint8_t>(e.text[i]));
    }
  };
  put(0, c.top);
  put(kBottom, c.bottom);
  f.cursor_visible = c.cursor_row >= 0;
  f.cursor_row = c.cursor_row >= 0 ? c.cursor_row : kBottom;  // a hidden cursor sits on the bottom row
  f.cursor_col = 40;
  return f;
}

class RowFitTest : public testing::TestWithParam<Case> {};

TEST_P(RowFitTest, TheEdgeRowThatCarriesLessIsLeftOut) {
  EXPECT_EQ(pc::first_row_shown(screen_of(GetParam())), GetParam().first_row);
}

INSTANTIATE_TEST_SUITE_P(Screens, RowFitTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

TEST(RowWeight, BlankBorderTextCursorInThatOrder) {
  Case c{"", {kTopBorder}, {kText}, -1, 0};
  Frame f = screen_of(c);
  EXPECT_EQ(pc::row_weight(f, 0), RowWeight::Border);
  EXPECT_EQ(pc::row_weight(f, kBottom), RowWeight::Text);
  EXPECT_EQ(pc::row_weight(f, 12), RowWeight::Blank);
  f.cursor_visible = true;
  f.cursor_row = 0;
  EXPECT_EQ(pc::row_weight(f, 0), RowWeight::Cursor);
  EXPECT_LT(RowWeight::Blank, RowWeight::Border);
  EXPECT_LT(RowWeight::Border, RowWeight::Text);
  EXPECT_LT(RowWeight::Text, RowWeight::Cursor);
}

}  // namespace
