// Work between waits: what the program paints during a long step is
// presented once per frame interval, timed on the headless presenter's
// clock, which moves only when the test moves it.
#include "platform/pc/wait.hpp"

#include <gtest/gtest.h>

#include <chrono>
#include <ostream>

#include "platform/pc/headless.hpp"
#include "platform/pc/keyboard.hpp"
#include "platform/pc/presenter.hpp"
#include "platform/pc/video.hpp"
#include "support/pc_fixture.hpp"

namespace {

using namespace std::chrono_literals;
using testing_pc::PcTest;
namespace video = pc::video;
namespace wait = pc::wait;

// How a step works: BIOS writes that change a cell, BIOS calls that change
// nothing (the cursor put where it is), or writes into video memory that
// the platform does not see, with a call of progress() after each round.
enum class Work { Painting, Unchanged, DirectWithProgress };

struct Case {
  const char* name;
  std::chrono::milliseconds idle;  // the wait for the key that starts the step
  int rounds;                      // rounds of kTicksPerLook calls
  std::chrono::milliseconds round;  // the clock moves on this much per round
  Work work;
  int frames;  // presented during the step
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

constexpr int kSecondOfWork = 1000ms / wait::kFrameInterval;

const Case kCases[] = {
    {"ALongStepShowsWhatItPaintsEveryInterval", 0ms, 100, 10ms, Work::Painting, kSecondOfWork},
    {"AStepShorterThanTheIntervalSendsNothing", 0ms, 4, 10ms, Work::Painting, 0},
    {"TheWaitForTheKeyIsNoWork", 10s, 4, 10ms, Work::Painting, 0},
    {"ALongStepThatPaintsNothingSendsNothing", 0ms, 100, 10ms, Work::Unchanged, 0},
    {"ProgressCallsShowWhatTheStepPaints", 0ms, 100, 10ms, Work::DirectWithProgress, kSecondOfWork},
    {"ProgressCallsOfAShortStepSendNothing", 0ms, 4, 10ms, Work::DirectWithProgress, 0},
};

class WorkFramesTest : public PcTest, public testing::WithParamInterface<Case> {};

TEST_P(WorkFramesTest, FramesDuringAStep) {
  const Case& c = GetParam();
  script().then([&] { script().advance_clock(c.idle); }).key(pc::keyboard::kEnter);
  pc::keyboard::read();  // the frame before the key, then the step begins
  const int before = script().frames();

  for (int r = 0; r < c.rounds; ++r) {
    script().advance_clock(c.round);
    const auto glyph = static_cast<std::uint8_t>('a' + r % 26);  // each round paints anew
    for (int i = 0; i < wait::kTicksPerLook; ++i) {
      switch (c.work) {
        case Work::Painting:
          video::write_char_attr(0, glyph, 0x07, 1);
          break;
        case Work::Unchanged:
          video::set_cursor_pos(0, 0, 0);
          break;
        case Work::DirectWithProgress:
          video::displayed()[0] = glyph;
          break;
      }
    }
    if (c.work == Work::DirectWithProgress) wait::progress();
  }
  EXPECT_EQ(script().frames() - before, c.frames);
}

INSTANTIATE_TEST_SUITE_P(Steps, WorkFramesTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// A normal key: one frame at the next wait, none before it.
TEST_F(WorkFramesTest, AKeyStillSendsOneFrame) {
  script().key(pc::keyboard::kEnter).key(pc::keyboard::kEnter);
  pc::keyboard::read();
  const int before = script().frames();
  script().advance_clock(wait::kFrameInterval / 2);
  for (int i = 0; i < 4 * wait::kTicksPerLook; ++i) video::write_char_attr(0, 'x', 0x07, 1);
  pc::keyboard::read();
  EXPECT_EQ(script().frames() - before, 1);
}

// Counts the bare looks for input; input otherwise comes as scripted.
class LookCounter : public pc::HeadlessPresenter {
 public:
  LookCounter() : previous_(&pc::presenter()) { pc::set_presenter(this); }
  ~LookCounter() override { pc::set_presenter(previous_); }
  LookCounter(const LookCounter&) = delete;
  LookCounter& operator=(const LookCounter&) = delete;

  bool pump(int timeout_ms) override {
    if (timeout_ms == 0) ++looks;
    return HeadlessPresenter::pump(timeout_ms);
  }
  int looks = 0;

 private:
  pc::Presenter* previous_;
};

// A loop asking for input that finds none: the first question of the run
// looks, the rest only count, and the last presents and blocks until input
// comes. After a key the next question looks again.
TEST_F(WorkFramesTest, AnIdleRunLooksForInputOnceThenBlocks) {
  LookCounter p;
  p.key(pc::keyboard::kEnter);
  for (int i = 0; i + 1 < wait::kIdlePolls; ++i) EXPECT_FALSE(pc::keyboard::peek()) << i;
  EXPECT_EQ(p.looks, 1);
  EXPECT_EQ(p.frames(), 0);
  EXPECT_EQ(pc::keyboard::peek(), pc::keyboard::kEnter);  // presented, then blocked for the key
  EXPECT_EQ(p.frames(), 1);
  EXPECT_EQ(pc::keyboard::read(), pc::keyboard::kEnter);
  EXPECT_FALSE(pc::keyboard::peek());
  EXPECT_EQ(p.looks, 2);
}

}  // namespace
