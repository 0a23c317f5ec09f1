// The mouse helpers over the driver: pointer visibility, clicks reported on
// release, the menu item under the pointer, pointer ranges.
#include <gtest/gtest.h>

#include "platform/pc/mouse.hpp"
#include "platform/pc/wait.hpp"
#include "reader/mouse_helpers.hpp"
#include "reader/reader_state.hpp"
#include "support/reader_fixture.hpp"
#include "wnlib/wnlib.hpp"

namespace {

class MouseHelpersTest : public testing_pc::ReaderPcTest {
 protected:
  void SetUp() override {
    ReaderPcTest::SetUp();
    ms_reset();  // pointer hidden, counter at -1
    reader_state.mouse_in_use = 1;
  }
};

TEST_F(MouseHelpersTest, WithoutMouseUseNoDriverCallIsMade) {
  reader_state.mouse_in_use = 0;
  pc::mouse::event(10, 0, 1);  // a button is even down
  const int calls = pc::mouse::calls();
  show_mouse(1);
  show_mouse(2);
  EXPECT_EQ(mouse_clicked(), 0);
  EXPECT_EQ(mouse_menu_item(), kNoMenuItem);
  pc::mouse::event(10, 0, pc::mouse::kWheelDown);
  EXPECT_EQ(mouse_wheel(), 0);
  set_mouse_range(0);
  EXPECT_EQ(pc::mouse::calls(), calls);
  EXPECT_EQ(pc::mouse::state().xmin, 0);
}

TEST_F(MouseHelpersTest, ShowAndHideCountWithTheDriver) {
  show_mouse(1);
  EXPECT_TRUE(pc::mouse::pointer_visible());
  show_mouse(2);
  show_mouse(2);
  show_mouse(1);
  EXPECT_FALSE(pc::mouse::pointer_visible()) << "two hides need two shows";
  show_mouse(0);
  show_mouse(3);
  EXPECT_FALSE(pc::mouse::pointer_visible());
  show_mouse(1);
  EXPECT_TRUE(pc::mouse::pointer_visible());
}

TEST_F(MouseHelpersTest, NoLeftOrRightButtonIsNoClick) {
  EXPECT_EQ(mouse_clicked(), 0);
  pc::mouse::event(5, 5, 4);  // middle button alone
  EXPECT_EQ(mouse_clicked(), 0);
}

TEST_F(MouseHelpersTest, TheWheelIsNoClick) {
  pc::mouse::event(5, 5, pc::mouse::kWheelDown);
  pc::mouse::event(5, 5, pc::mouse::kWheelDown);
  EXPECT_EQ(mouse_clicked(), 0);
  EXPECT_EQ(mouse_wheel(), 2);
  pc::mouse::event(5, 5, pc::mouse::kWheelUp);
  EXPECT_EQ(mouse_clicked(), 0);
  EXPECT_EQ(mouse_wheel(), -1);
  EXPECT_EQ(mouse_wheel(), 0);
}

TEST_F(MouseHelpersTest, AHeldClickIsReportedOnlyOnRelease) {
  for (std::uint16_t button : {1, 2}) {
    pc::mouse::event(5, 5, button);
    bool waited_while_held = false;
    script()
        .then([&] { waited_while_held = true; })
        .mouse(6, 5, static_cast<std::uint16_t>(button | 4))  // still held, middle added
        .then([&] { EXPECT_NE(pc::mouse::state().buttons, 0); })
        .mouse(6, 5, 0);
    EXPECT_EQ(mouse_clicked(), 1) << "button " << button;
    EXPECT_TRUE(waited_while_held);
    EXPECT_TRUE(script().exhausted()) << "returned before every button was up";
    EXPECT_EQ(pc::mouse::state().buttons, 0);
  }
}

TEST_F(MouseHelpersTest, MenuItemByThePixelRule) {
  struct Case {
    int x, y, item;
  };
  const Case cases[] = {
      {0, 0, 1},     {149, 9, 1},   {150, 9, 2},   {299, 0, 2},  {300, 0, 3},
      {499, 8, 3},   {500, 8, 4},   {599, 8, 4},   {600, 8, 6},  {639, 0, 6},
      {0, 10, 6},    {100, 16, 6},  {320, 199, 6},
  };
  for (const Case& c : cases) {
    ms_setpos(c.x, c.y);
    pc::wait::reset();  // each query on its own, not a polling loop
    EXPECT_EQ(mouse_menu_item(), c.item) << c.x << "," << c.y;
  }
}

TEST_F(MouseHelpersTest, MenuItemsInTextCells) {
  struct Case {
    int col, row, item;
  };
  const Case cases[] = {
      {0, 1, 1},  {18, 1, 1}, {19, 1, 2}, {37, 1, 2}, {38, 0, 3}, {62, 0, 3},
      {63, 1, 4}, {74, 1, 4}, {75, 1, 6}, {79, 1, 6}, {10, 2, 6}, {70, 3, 6},
  };
  for (const Case& c : cases) {
    pc::mouse::event(c.col, c.row, 0);
    pc::wait::reset();
    EXPECT_EQ(mouse_menu_item(), c.item) << c.col << "," << c.row;
  }
}

TEST_F(MouseHelpersTest, RangesClampThePointer) {
  struct Case {
    int kind, xmin, xmax, ymin, ymax;
  };
  const Case cases[] = {
      {0, 10, 635, 50, 120},
      {1, 5, 635, 1, 200},
      {2, 20, 630, 80, 165},
  };
  for (const Case& c : cases) {
    ms_reset();
    set_mouse_range(c.kind);
    const pc::mouse::State& s = pc::mouse::state();
    EXPECT_EQ(s.xmin, c.xmin) << "kind " << c.kind;
    EXPECT_EQ(s.xmax, c.xmax) << "kind " << c.kind;
    EXPECT_EQ(s.ymin, c.ymin) << "kind " << c.kind;
    EXPECT_EQ(s.ymax, c.ymax) << "kind " << c.kind;
    ms_setpos(0, 0);
    EXPECT_EQ(s.x, c.xmin);
    EXPECT_EQ(s.y, c.ymin);
    ms_setpos(1000, 1000);
    EXPECT_EQ(s.x, c.xmax);
    EXPECT_EQ(s.y, c.ymax);
  }
}

TEST_F(MouseHelpersTest, UnknownRangeKindsChangeNothing) {
  set_mouse_range(2);
  const int calls = pc::mouse::calls();
  set_mouse_range(3);
  set_mouse_range(-1);
  EXPECT_EQ(pc::mouse::calls(), calls);
  EXPECT_EQ(pc::mouse::state().xmin, 20);
  EXPECT_EQ(pc::mouse::state().ymax, 165);
}

}  // namespace
