// Every PC key the program uses arrives with its exact code through real
// terminal input, in the byte forms that each terminal type sends.
#include <gtest/gtest.h>

#include "probe_session.hpp"

namespace e2e {
namespace {

struct Key {
  const char* name;
  const char* bytes;
  unsigned code;
};

// Keys whose bytes are the same on every terminal.
const Key kCommon[] = {
    {"q", "q", 0x1071},         {"Q", "Q", 0x1051},          {"A", "A", 0x1E41},
    {"Enter", "\r", 0x1C0D},    {"Space", " ", 0x3920},      {"Backspace", "\x7f", 0x0E08},
    {"Alt+A", "\x1b" "a", 0x1E00}, {"main +", "+", 0x0D2B},  {"main -", "-", 0x0C2D},
    {"Esc", "\x1b", 0x011B},
};

struct TermKeys {
  const char* term;
  std::vector<Key> keys;
};

// What xterm, tmux/screen and the Linux console send once the program has
// put them in application cursor and keypad mode.
const TermKeys kTerminals[] = {
    {"xterm-256color",
     {{"F1", "\x1bOP", 0x3B00}, {"F2", "\x1bOQ", 0x3C00}, {"F3", "\x1bOR", 0x3D00},
      {"Home", "\x1bOH", 0x4700}, {"Up", "\x1bOA", 0x4800}, {"PgUp", "\x1b[5~", 0x4900},
      {"Left", "\x1bOD", 0x4B00}, {"Right", "\x1bOC", 0x4D00}, {"End", "\x1bOF", 0x4F00},
      {"Down", "\x1bOB", 0x5000}, {"PgDn", "\x1b[6~", 0x5100}, {"pad +", "\x1bOk", 0x4E2B},
      {"pad -", "\x1bOm", 0x4A2D}, {"Shift+F1", "\x1b[1;2P", 0x5400},
      {"Ctrl+Right", "\x1b[1;5C", 0x7400}, {"Alt+F10", "\x1b[21;3~", 0x7100}}},
    {"screen-256color",
     {{"F1", "\x1bOP", 0x3B00}, {"F2", "\x1bOQ", 0x3C00}, {"F3", "\x1bOR", 0x3D00},
      {"Home", "\x1b[1~", 0x4700}, {"Up", "\x1bOA", 0x4800}, {"PgUp", "\x1b[5~", 0x4900},
      {"Left", "\x1bOD", 0x4B00}, {"Right", "\x1bOC", 0x4D00}, {"End", "\x1b[4~", 0x4F00},
      {"Down", "\x1bOB", 0x5000}, {"PgDn", "\x1b[6~", 0x5100}, {"pad +", "\x1bOk", 0x4E2B},
      {"pad -", "\x1bOm", 0x4A2D}}},
    {"linux",
     {{"F1", "\x1b[[A", 0x3B00}, {"F2", "\x1b[[B", 0x3C00}, {"F3", "\x1b[[C", 0x3D00},
      {"Home", "\x1b[1~", 0x4700}, {"Up", "\x1bOA", 0x4800}, {"PgUp", "\x1b[5~", 0x4900},
      {"Left", "\x1b[D", 0x4B00}, {"Right", "\x1b[C", 0x4D00}, {"End", "\x1b[4~", 0x4F00},
      {"Down", "\x1bOB", 0x5000}, {"PgDn", "\x1b[6~", 0x5100}, {"pad +", "\x1bOl", 0x4E2B},
      {"pad -", "\x1bOS", 0x4A2D}}},
};

void PrintTo(const TermKeys& t, std::ostream* os) { *os << t.term; }

class ProbeKeys : public testing::TestWithParam<TermKeys> {};

TEST_P(ProbeKeys, EveryKeyArrivesWithItsCode) {
  const TermKeys& t = GetParam();
  PtyTerminal::Options o;
  o.term = t.term;
  ProbeSession probe(o);
  ASSERT_TRUE(probe.ready()) << probe.screen().text();
  std::vector<Key> keys(std::begin(kCommon), std::end(kCommon));
  keys.insert(keys.end(), t.keys.begin(), t.keys.end());
  for (const Key& k : keys) {
    EXPECT_EQ(probe.key(k.bytes), hex4(k.code)) << t.term << " " << k.name;
  }
  // Keys without a PC code give nothing: F11, then one more key shows that
  // nothing came in between.
  probe.term().send("\x1b[23~");
  EXPECT_EQ(probe.key("q"), "1071");
  EXPECT_EQ(probe.key_line(), "KEY 1071 #" + std::to_string(probe.keys()));
}

INSTANTIATE_TEST_SUITE_P(Terminals, ProbeKeys, testing::ValuesIn(kTerminals),
                         [](const testing::TestParamInfo<TermKeys>& p) {
                           std::string name = p.param.term;
                           for (char& c : name) {
                             if (c == '-') c = '_';
                           }
                           return name;
                         });

TEST(ProbeInput, KeysSplitAcrossWritesStillArriveWhole) {
  ProbeSession probe;
  ASSERT_TRUE(probe.ready());
  // A read can end inside a sequence; the rest follows within the delay.
  probe.term().send("\x1b[1");
  EXPECT_EQ(probe.key(";5D"), "7300");
  probe.term().send("\x1bO");
  EXPECT_EQ(probe.key("P"), "3B00");
}

}  // namespace
}  // namespace e2e
