#include "platform/pc/mouse.hpp"

#include <gtest/gtest.h>

#include "support/pc_fixture.hpp"

using namespace testing_pc;
namespace mouse = pc::mouse;

class MouseDriverTest : public PcTest {
 protected:
  mouse::Regs call(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                   std::uint16_t dx = 0) {
    mouse::Regs r{ax, bx, cx, dx};
    mouse::call(r);
    return r;
  }
};

// The pointer is drawn once the mouse has been used, and stays drawn across
// a driver reset while the driver shows it.
TEST_F(MouseDriverTest, ThePointerShowsOnceTheMouseIsUsed) {
  call(0);
  call(1);
  EXPECT_TRUE(mouse::pointer_visible());
  EXPECT_FALSE(mouse::pointer_shown()) << "no event yet";
  mouse::event(3, 4, 0);
  EXPECT_TRUE(mouse::pointer_shown());
  call(2);
  EXPECT_FALSE(mouse::pointer_shown()) << "hidden by the program";
  call(0);
  call(1);
  EXPECT_TRUE(mouse::pointer_shown()) << "the mouse was used before the reset";
  mouse::reset_model();
  call(1);
  EXPECT_FALSE(mouse::pointer_shown());
}

TEST_F(MouseDriverTest, ResetShowCounterAndPosition) {
  EXPECT_EQ(call(0).ax, 0xFFFF);
  EXPECT_FALSE(mouse::pointer_visible());
  call(1);
  EXPECT_TRUE(mouse::pointer_visible());
  call(1);  // the counter stops at 0
  call(2);
  EXPECT_FALSE(mouse::pointer_visible());
  call(1);
  EXPECT_TRUE(mouse::pointer_visible());

  mouse::event(9, 3, 1);
  mouse::Regs r = call(3);
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 72);
  EXPECT_EQ(r.dx, 24);
  mouse::event(10, 3, 0);  // motion and release
  r = call(3);
  EXPECT_EQ(r.bx, 0);
  EXPECT_EQ(r.cx, 80);
}

TEST_F(MouseDriverTest, LimitsClampAndCountersReset) {
  call(0);
  call(7, 0, 10, 635);
  call(8, 0, 120, 50);  // given high-low: the driver orders them
  mouse::event(0, 0, 0);
  mouse::Regs r = call(3);
  EXPECT_EQ(r.cx, 10);
  EXPECT_EQ(r.dx, 50);
  mouse::event(79, 24, 2);
  r = call(3);
  EXPECT_EQ(r.cx, 632);
  EXPECT_EQ(r.dx, 120);
  r = call(5, 1);  // right button presses
  EXPECT_EQ(r.bx, 1);
  EXPECT_EQ(r.cx, 632);
  EXPECT_EQ(call(5, 1).bx, 0);
  r = call(11);
  EXPECT_NE(r.cx, 0);
  EXPECT_EQ(call(11).cx, 0);
}

TEST_F(MouseDriverTest, TextPointerMasksAndAbsentDriver) {
  call(0);
  call(10, 0, 0x77FF, 0x7700);
  EXPECT_EQ(mouse::pointer_cell(0x1F41), (0x1F41 & 0x77FF) ^ 0x7700);
  mouse::set_installed(false);
  EXPECT_FALSE(mouse::vector_installed());
  mouse::set_installed(true);
  mouse::set_reset_answer(0x0000);
  EXPECT_EQ(call(0).ax, 0x0000);
}

TEST_F(MouseDriverTest, WheelNotchesAreCountedForFunction17AndAreNoButton) {
  call(0);
  for (int i = 0; i < 3; ++i) mouse::event(5, 5, mouse::kWheelDown);
  mouse::event(5, 5, mouse::kWheelUp);
  mouse::Regs r = call(17);
  EXPECT_EQ(r.ax, mouse::kWheelAnswer);
  EXPECT_EQ(static_cast<std::int16_t>(r.cx), 2);
  EXPECT_EQ(call(17).cx, 0) << "the count resets when read";
  EXPECT_EQ(call(3).bx, 0) << "no button is held";
  EXPECT_EQ(call(5, 0).bx, 0) << "no press was logged";
  EXPECT_EQ(call(6, 0).bx, 0) << "no release either";

  // With the left button held a notch changes nothing of the button.
  mouse::event(5, 5, 1);
  mouse::event(6, 5, 1 | mouse::kWheelUp);
  EXPECT_EQ(call(3).bx, 1);
  EXPECT_EQ(call(5, 0).bx, 1) << "one press, the one made by the button";
  EXPECT_EQ(static_cast<std::int16_t>(call(17).cx), -1);

  // A reset drops what was not read; no driver, no answer.
  mouse::event(6, 5, mouse::kWheelDown);
  call(0);
  EXPECT_EQ(call(17).cx, 0);
  mouse::set_installed(false);
  EXPECT_EQ(call(17).ax, 17);
}
