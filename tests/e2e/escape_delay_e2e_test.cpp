// On a slow link the bytes of one key arrive apart: after an ESC the
// presenter waits long enough for the rest (ESCDELAY, or its default)
// before it takes the ESC as the Esc key.
#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <thread>

#include "probe_session.hpp"

namespace e2e {
namespace {

using namespace std::chrono_literals;

// A probe with ESCDELAY as given ("ESCDELAY" alone: unset).
PtyTerminal::Options with_escdelay(std::string setting) {
  PtyTerminal::Options o;
  o.env = {std::move(setting)};
  return o;
}

// The key's first bytes, a pause, the rest; the code the probe shows.
std::string split_key(ProbeSession& probe, std::string_view first, std::chrono::milliseconds gap,
                      std::string_view rest) {
  probe.term().send(first);
  std::this_thread::sleep_for(gap);
  return probe.key(rest);
}

TEST(EscapeDelayE2e, KeysSplitBy60msArriveWhole) {
  struct Split {
    const char* name;
    const char* first;
    const char* rest;
    unsigned code;
  };
  const Split splits[] = {
      {"Up after its ESC", "\x1b", "OA", 0x4800},
      {"Up after ESC O", "\x1bO", "A", 0x4800},
      {"Left after ESC [", "\x1b[", "D", 0x4B00},
      {"PgDn inside its parameters", "\x1b[6", "~", 0x5100},
      {"Ctrl+Left after the separator", "\x1b[1;", "5D", 0x7300},
      {"F1 after ESC O", "\x1bO", "P", 0x3B00},
      {"Alt+A: ESC then the letter", "\x1b", "a", 0x1E00},
  };
  ProbeSession probe(with_escdelay("ESCDELAY"));
  ASSERT_TRUE(probe.ready()) << probe.screen().text();
  for (const Split& s : splits) {
    EXPECT_EQ(split_key(probe, s.first, 60ms, s.rest), hex4(s.code)) << s.name;
  }
  // Nothing else came in between: one more key is the next one counted.
  EXPECT_EQ(probe.key("q"), "1071");
  EXPECT_EQ(probe.key_line(), "KEY 1071 #" + std::to_string(probe.keys()));
}

// An ESC with nothing after it is the Esc key once the delay has passed, and
// what follows then is a key of its own; ESC and a letter together are Alt.
TEST(EscapeDelayE2e, ALoneEscIsEscAndTheNextKeyItsOwn) {
  ProbeSession probe(with_escdelay("ESCDELAY"));
  ASSERT_TRUE(probe.ready()) << probe.screen().text();
  EXPECT_EQ(probe.key("\x1b"), "011B");
  EXPECT_EQ(probe.key("a"), "1E61");
  EXPECT_EQ(probe.key("\x1b" "a"), "1E00");
  EXPECT_EQ(probe.key("\x1b"), "011B");
  EXPECT_EQ(probe.key_line(), "KEY 011B #4");
}

// ESCDELAY sets the delay: ESC, 400 ms, then a letter is Alt with it when
// the delay is longer, and Esc then the letter when it is shorter. A value
// that is not a number of milliseconds leaves the default, which a 60 ms
// gap does not outlast.
TEST(EscapeDelayE2e, EscdelaySetsTheDelay) {
  struct Case {
    const char* setting;
    std::chrono::milliseconds gap;
    const char* key_line;  // what the probe shows at the end
  };
  const Case cases[] = {
      {"ESCDELAY=1000", 400ms, "KEY 1E00 #1"},  // Alt+A
      {"ESCDELAY=50", 400ms, "KEY 1E61 #2"},    // Esc, then a
      {"ESCDELAY=0", 400ms, "KEY 1E61 #2"},
      {"ESCDELAY=soon", 60ms, "KEY 1E00 #1"},
      {"ESCDELAY=", 60ms, "KEY 1E00 #1"},
  };
  for (const Case& c : cases) {
    ProbeSession probe(with_escdelay(c.setting));
    ASSERT_TRUE(probe.ready()) << c.setting << "\n" << probe.screen().text();
    probe.term().send("\x1b");
    std::this_thread::sleep_for(c.gap);
    probe.term().send("a");
    EXPECT_TRUE(probe.term().wait_until([&] { return probe.key_line() == c.key_line; }))
        << c.setting << ": " << probe.key_line();
    // Nothing more follows.
    EXPECT_FALSE(probe.term().wait_until([&] { return probe.key_line() != c.key_line; }, 300ms))
        << c.setting << ": " << probe.key_line();
  }
}

}  // namespace
}  // namespace e2e
