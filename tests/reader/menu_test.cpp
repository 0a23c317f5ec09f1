// The main menu bar, its keys and pointer, and the information box.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/console.hpp"
#include "platform/pc/keyboard.hpp"
#include "platform/pc/mouse.hpp"
#include "reader/menu.hpp"
#include "reader/reader_state.hpp"
#include "support/reader_fixture.hpp"
#include "wnlib/wnlib.hpp"

namespace {

using pc::keyboard::kDown;
using pc::keyboard::kEnter;
using pc::keyboard::kEsc;
using pc::keyboard::kLeft;
using pc::keyboard::kLowerA;
using pc::keyboard::kRight;
using pc::keyboard::kUp;
using testing_pc::attr_at;
using testing_pc::attrs_are;
using testing_pc::char_at;
using testing_pc::row_text;
using testing_pc::text_at;

struct ItemText {
  int column;
  const char* bar;
  const char* highlighted;
  const char* description;
};

const ItemText kItems[4] = {
    {1, " READ MESSAGES ", " READ MESSAGES ", " Read Messages From A Bulletin Board System "},
    {20, "  EXIT TO DOS  ", "  EXIT TO DOS  ", " Quit Quillpak To DOS "},
    {45, "   INFORMATION  ", "   INFORMATION  ", " Information About Quillpak and The Author "},
    {63, "  CONFIGURATION ", "  CONFIGURATION", " Configure Quillpak For Use On Your System "},
};

int len(const char* s) { return static_cast<int>(std::strlen(s)); }

// Which item the bar shows highlighted (cyan), 0 for none.
int highlighted() {
  int found = 0;
  for (int i = 0; i < 4; ++i) {
    if (attr_at(kItems[i].column, 1) == 0x03) found = found ? -1 : i + 1;
  }
  return found;
}

class MenuTest : public testing_pc::ReaderPcTest {
 protected:
  void use_mouse() {
    ms_reset();
    reader_state.mouse_in_use = 1;
    pc::mouse::event(40, 12, 0);  // the pointer starts off the bar
  }
};

TEST_F(MenuTest, BarLayout) {
  draw_menu_bar();
  EXPECT_EQ(char_at(0, 0), 0xC9);
  EXPECT_EQ(char_at(79, 2), 0xBC);
  EXPECT_EQ(attr_at(0, 0), 0x01);
  EXPECT_EQ(text_at(35, 0, 11), " MAIN MENU ");
  EXPECT_TRUE(attrs_are(35, 0, 11, 0x1F));
  EXPECT_EQ(text_at(1, 2, 78), std::string(78, '\xCD')) << "no bottom caption";
  for (const ItemText& it : kItems) {
    EXPECT_EQ(text_at(it.column, 1, len(it.bar)), it.bar);
    EXPECT_TRUE(attrs_are(it.column, 1, len(it.bar), 0x04)) << it.bar;
  }
  EXPECT_EQ(row_text(3), std::string(80, '\xDB'));
  EXPECT_TRUE(attrs_are(0, 3, 80, 0x01));
}

TEST_F(MenuTest, HighlightAndCentredDescription) {
  const int desc_col[4] = {17, 28, 18, 18};  // (79 - length) / 2
  for (int k = 1; k <= 4; ++k) {
    const ItemText& it = kItems[k - 1];
    highlight_item(k);
    EXPECT_EQ(highlighted(), k);
    EXPECT_EQ(text_at(it.column, 1, len(it.highlighted)), it.highlighted);
    EXPECT_TRUE(attrs_are(it.column, 1, len(it.highlighted), 0x03)) << k;
    EXPECT_EQ(text_at(desc_col[k - 1], 3, len(it.description)), it.description) << k;
    EXPECT_TRUE(attrs_are(desc_col[k - 1], 3, len(it.description), 0x1F)) << k;
    EXPECT_EQ(char_at(desc_col[k - 1] - 1, 3), 0xDB);
    EXPECT_EQ(attr_at(desc_col[k - 1] - 1, 3), 0x01);
  }
  // The highlighted CONFIGURATION is one shorter than the bar's text.
  EXPECT_EQ(attr_at(78, 1), 0x04);
}

TEST_F(MenuTest, KeysMoveAndWrap) {
  struct Case {
    int start;
    std::vector<std::uint16_t> keys;  // Enter follows
    int chosen;
  };
  const std::uint16_t K = 0x254B, M = 0x324D, k = 0x256B, m = 0x326D;
  const Case cases[] = {
      {1, {kLeft}, 4},
      {4, {kRight}, 1},
      {2, {kRight, kRight}, 4},
      {1, {K}, 4},
      {3, {M}, 4},
      {2, {k, m}, 2},
      {2, {kUp, kDown, kLowerA, kEsc}, 2},
      {1, {kRight, kRight, kRight, kRight, kRight}, 2},
      {1, {kLeft, kLeft, kLeft, kLeft, kLeft, kLeft}, 3},
  };
  for (const Case& c : cases) {
    reader_state.menu_item = static_cast<std::int16_t>(c.start);
    for (std::uint16_t key : c.keys) script().key(key);
    script().then([&] { EXPECT_EQ(highlighted(), c.chosen) << "repainted before Enter"; });
    script().key(kEnter);
    EXPECT_EQ(menu_choose(), c.chosen) << "from " << c.start;
    EXPECT_EQ(reader_state.menu_item, c.chosen);
    EXPECT_TRUE(script().exhausted());
  }
}

TEST_F(MenuTest, HighlightFollowsThePointerOverTheBar) {
  use_mouse();
  script()
      .mouse(50, 1, 0)
      .then([] { EXPECT_EQ(highlighted(), 3); })
      .mouse(19, 0, 0)
      .then([] { EXPECT_EQ(highlighted(), 2); })
      .mouse(77, 1, 0)  // past the last item: nothing changes
      .then([] { EXPECT_EQ(highlighted(), 2); })
      .mouse(70, 2, 0)  // the bar's bottom edge is not on it
      .then([] { EXPECT_EQ(highlighted(), 2); })
      .key(kEnter);
  EXPECT_EQ(menu_choose(), 2);
}

TEST_F(MenuTest, AClickAnywhereChoosesTheHighlightedItem) {
  // However many moves come first, the click is seen wherever it lands.
  for (int moves = 0; moves < 6; ++moves) {
    use_mouse();
    reader_state.menu_item = 1;
    script().mouse(64, 1, 0);
    for (int i = 0; i < moves; ++i) script().mouse(10 + i, 20, 0);
    script().click(5, 22);
    EXPECT_EQ(menu_choose(), 4) << moves << " moves";
    EXPECT_TRUE(script().exhausted()) << moves << " moves";
  }
}

TEST_F(MenuTest, AHeldClickChoosesOnlyOnRelease) {
  use_mouse();
  bool chosen = false;
  script()
      .mouse(30, 10, 1)
      .then([&] { EXPECT_FALSE(chosen); })
      .mouse(31, 10, 1)
      .then([&] { EXPECT_FALSE(chosen); })
      .mouse(31, 10, 0);
  EXPECT_EQ(menu_choose(), 1);
  chosen = true;
  EXPECT_TRUE(script().exhausted());
}

TEST_F(MenuTest, WithoutAMouseTheKeyboardAlone) {
  script().mouse(50, 1, 1).mouse(50, 1, 0).key(kRight).key(kEnter);
  EXPECT_EQ(menu_choose(), 2);
}

TEST_F(MenuTest, InformationBox) {
  reader_state.menu_item = 3;
  script()
      .then([] {
        EXPECT_EQ(char_at(0, 5), 0xC9);
        EXPECT_EQ(attr_at(0, 5), 0x01);
        EXPECT_EQ(text_at(30, 5, 20), " AUTHOR INFORMATION ");
        EXPECT_TRUE(attrs_are(30, 5, 20, 0x04));
        EXPECT_EQ(text_at(21, 15, 39), "  Press ANY Key or Click Mouse To Exit ");
        EXPECT_TRUE(attrs_are(21, 15, 39, 0x04));
        EXPECT_EQ(text_at(18, 7, 28), "               Quillpak v3.0");
        EXPECT_EQ(text_at(18, 8, 32), "         An Off-Line Mail Reader");
        EXPECT_EQ(text_at(18, 9, 35), "      For Tidepost/Kelp BBS Systems");
        EXPECT_TRUE(attrs_are(18, 7, 28, 0x04));
        EXPECT_TRUE(attrs_are(18, 9, 35, 0x04));
        // Three lines of 37, 51 and 40 characters in white.
        EXPECT_NE(text_at(18, 11, 37).find("1991"), std::string::npos);
        EXPECT_TRUE(attrs_are(18, 11, 37, 0x0F));
        EXPECT_TRUE(attrs_are(12, 12, 51, 0x0F));
        EXPECT_TRUE(attrs_are(18, 13, 40, 0x0F));
      })
      .key(kLowerA);
  about_box();
  for (int r = 5; r <= 15; ++r) {
    EXPECT_EQ(row_text(r), std::string(80, ' ')) << r;
    EXPECT_TRUE(attrs_are(0, r, 80, 0x0F)) << r;
  }
  EXPECT_EQ(highlighted(), 3);
  EXPECT_FALSE(pc::console::kbhit()) << "the key was consumed";
}

TEST_F(MenuTest, InformationBoxClosesOnAClick) {
  use_mouse();
  script().click(70, 20);
  about_box();
  EXPECT_TRUE(script().exhausted());
  EXPECT_EQ(highlighted(), 3);
  EXPECT_EQ(char_at(0, 5), ' ');
}

}  // namespace
