#include "platform/terminal/input_delivery.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

using pc::InputDelivery;
using pc::InputEvent;

// Scripts in a short notation. Events: a lowercase letter is a key, a digit
// a mouse report with those buttons held (1 left, 2 right, 4 middle).
// Steps: "+..." the decoder adds events, "|" the program waits for input,
// "=..." a take gives exactly those events, "?" / "!" events may / may not
// go in now, "x" the mouse events that wait are dropped.
struct Case {
  const char* name;
  std::uint16_t held;  // the driver's buttons at the start
  std::vector<std::string> script;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

std::vector<InputEvent> events_of(std::string_view s) {
  std::vector<InputEvent> out;
  for (char c : s) {
    if (c >= '0' && c <= '7') {
      out.push_back({InputEvent::Mouse, 0, 10, 5, static_cast<std::uint16_t>(c - '0')});
    } else {
      out.push_back({InputEvent::Key, static_cast<std::uint16_t>(c)});
    }
  }
  return out;
}

std::string text_of(const std::vector<InputEvent>& events) {
  std::string out;
  for (const InputEvent& e : events) {
    out += e.kind == InputEvent::Mouse ? static_cast<char>('0' + e.buttons) : static_cast<char>(e.code);
  }
  return out;
}

const Case kCases[] = {
    {"KeysAllGoAtOnce", 0, {"+abcdefgh", "=abcdefgh", "!", "=", "+ij", "=ij"}},
    {"APressAndItsReleaseGoInTwoBlocks", 0, {"+10", "=1", "!", "=", "|", "?", "=0", "!"}},
    {"EveryClickOfABurstGetsItsOwnBlocks", 0, {"+1010", "=1", "|", "=0", "|", "=1", "|", "=0"}},
    {"KeysBehindAHeldChangeWaitInOrder", 0, {"+a1b0c2d", "=a1b", "|", "=0c", "|", "=2d"}},
    {"MotionWithTheSameButtonsGoesFreely", 1, {"+111", "=111", "+1", "=1"}},
    {"MotionBeforeAndAfterAChangeGoes", 0, {"+0011", "=0011"}},
    {"TheChangeCountsFromWhatTheDriverHolds", 1, {"+10", "=10", "!"}},
    {"BothButtonsAtOnceAreOneChange", 0, {"+30", "=3", "|", "=0"}},
    {"TakingAgainWithoutAWaitGivesNothingNew", 0, {"+1", "=1", "+0a", "!", "=", "=", "|", "=0a"}},
    {"AWaitWithNothingHeldChangesNothing", 0, {"|", "|", "+a1", "?", "=a1", "|", "+b", "?", "=b"}},
    // After a change only a take (a bare poll) hands keys over.
    {"AfterAChangeKeysWaitForATake", 0, {"+1", "=1", "+b", "!", "=b"}},
    // A terminal too small to show the screen: keys wait, the mouse is lost.
    {"DroppingTheMouseKeepsTheKeysInOrder", 0, {"+a1b0c", "x", "=abc", "!"}},
    {"DroppingTheMouseFreesKeysHeldBehindAChange", 0, {"+1a0b", "=1a", "x", "|", "=b"}},
};

class InputDeliveryTest : public testing::TestWithParam<Case> {};

TEST_P(InputDeliveryTest, Script) {
  const Case& c = GetParam();
  InputDelivery d;
  std::uint16_t held = c.held;  // as the mouse driver keeps it
  for (std::size_t i = 0; i < c.script.size(); ++i) {
    const std::string& step = c.script[i];
    const std::string where = "step " + std::to_string(i) + " \"" + step + "\"";
    const std::string_view rest = std::string_view(step).substr(1);
    switch (step[0]) {
      case '+': {
        const std::vector<InputEvent> add = events_of(rest);
        d.queue().insert(d.queue().end(), add.begin(), add.end());
        break;
      }
      case '|':
        d.program_waits();
        break;
      case '=': {
        const std::vector<InputEvent> got = d.take(held);
        for (const InputEvent& e : got) {
          if (e.kind == InputEvent::Mouse) held = e.buttons;
        }
        EXPECT_EQ(text_of(got), rest) << where;
        break;
      }
      case '?':
        EXPECT_TRUE(d.can_deliver()) << where;
        break;
      case '!':
        EXPECT_FALSE(d.can_deliver()) << where;
        break;
      case 'x':
        d.drop_mouse();
        break;
      default:
        FAIL() << "bad script " << where;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Scripts, InputDeliveryTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

TEST(InputDeliveryClear, DropsHeldBackEvents) {
  InputDelivery d;
  d.queue() = events_of("10a");
  EXPECT_EQ(text_of(d.take(0)), "1");
  d.clear();
  d.program_waits();
  EXPECT_FALSE(d.can_deliver());
  EXPECT_EQ(text_of(d.take(1)), "");
}

}  // namespace
