#include "platform/terminal/terminfo.hpp"

#include <gtest/gtest.h>

#include <iostream>
#include <map>
#include <string>

namespace {

using pc::ColourMode;

TEST(TerminfoTest, PaddingIsTakenOutOfStrings) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"\x1b[?1049h", "\x1b[?1049h"},
      {"\x1b[H\x1b[2J$<50>", "\x1b[H\x1b[2J"},              // padding at the end
      {"$<5>\x1b[?5h$<100/>\x1b[?5l", "\x1b[?5h\x1b[?5l"},  // at the start and between
      {"\x1b[%p1%dX$<2*>", "\x1b[%p1%dX"},
      {"cost $5", "cost $5"},  // a dollar without '<' stays
      {"$<5", "$<5"},          // not closed: not padding
      {"$", "$"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::without_padding(c.in), c.out) << c.in;
}

TEST(TerminfoTest, ColourModeFromTheColourCountAndNoColor) {
  struct Case {
    int colours;
    const char* no_colour;
    ColourMode mode;
  };
  const Case cases[] = {
      {256, nullptr, ColourMode::Colours16}, {16, nullptr, ColourMode::Colours16},
      {15, nullptr, ColourMode::Colours8},   {8, nullptr, ColourMode::Colours8},
      {7, nullptr, ColourMode::Mono},        {-1, nullptr, ColourMode::Mono},  // no colours entry
      {256, "1", ColourMode::Mono},          {8, "yes", ColourMode::Mono},
      {256, "", ColourMode::Colours16},  // NO_COLOR set but empty: ignored
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::colour_mode(c.colours, c.no_colour), c.mode)
        << c.colours << " colours, NO_COLOR " << (c.no_colour ? c.no_colour : "unset");
  }
}

// What the writer may send, from real entries of the terminfo database:
// xterm has every sequence, the Linux console no repeat and no scroll by a
// count, a VT100 neither erasing characters nor repeating, no column or row
// form, no line insertion and no bce, tmux no erasing of characters, no
// repeat and no bce, and the ANSI entry no scroll region and a cursor that
// does not wait at the edge.
TEST(TerminfoTest, SequencesFromTheDatabase) {
  struct Case {
    const char* term;
    pc::Sequences want;
  };
  pc::Sequences linux_console;
  linux_console.rep = linux_console.su = linux_console.sd = false;
  pc::Sequences vt100;
  vt100.ech = vt100.rep = vt100.hpa = vt100.vpa = vt100.su = vt100.sd = vt100.dl = vt100.il = vt100.bce =
      vt100.single_offs = false;
  pc::Sequences tmux;
  tmux.ech = tmux.rep = tmux.bce = false;
  pc::Sequences ansi;
  ansi.bs = ansi.lf = ansi.csr = ansi.ri = ansi.bce = ansi.single_offs = ansi.wrap_waits = false;
  const Case cases[] = {
      {"xterm-256color", pc::Sequences{}},
      {"linux", linux_console},
      {"vt100", vt100},
      {"tmux-256color", tmux},
      {"ansi", ansi},
  };
  const auto fields = [](const pc::Sequences& s) {
    return std::map<std::string, bool>{{"el", s.el},
                                       {"ech", s.ech},
                                       {"rep", s.rep},
                                       {"hpa", s.hpa},
                                       {"vpa", s.vpa},
                                       {"cuf", s.cuf},
                                       {"cub", s.cub},
                                       {"cud", s.cud},
                                       {"cuu", s.cuu},
                                       {"bs", s.bs},
                                       {"lf", s.lf},
                                       {"cr", s.cr},
                                       {"home", s.home},
                                       {"csr", s.csr},
                                       {"su", s.su},
                                       {"sd", s.sd},
                                       {"dl", s.dl},
                                       {"il", s.il},
                                       {"ind", s.ind},
                                       {"ri", s.ri},
                                       {"bce", s.bce},
                                       {"single_offs", s.single_offs},
                                       {"wrap_waits", s.wrap_waits}};
  };
  int found = 0;
  for (const Case& c : cases) {
    const pc::Capabilities caps = pc::capabilities_for(c.term, 1);
    if (!caps.found) {
      std::cout << c.term << " is not in the terminfo database\n";
      continue;
    }
    ++found;
    EXPECT_EQ(fields(caps.sequences), fields(c.want)) << c.term;
  }
  if (found == 0) GTEST_SKIP() << "no terminfo database";
}

// A sequence counts only in the very form the writer sends.
TEST(TerminfoTest, SequencesOnlyInTheirAnsiForm) {
  const std::map<std::string, std::string> entry = {
      {"el", "\x1b[K"},                                  // as sent
      {"ech", "\x1b[%p1%dX"}, {"hpa", "\x1b[%i%p1%d`"},  // another final byte: not used
      {"vpa", "\x1b[%p1%dd"},                            // no %i: counts from 0, not used
      {"cub1", "\x1b[D"},                                // not a backspace
      {"cud1", "\n"},         {"ri", "\x1bM"},
  };
  const pc::Sequences s = pc::sequences_of(
      [&entry](const char* name) {
        const auto it = entry.find(name);
        return it == entry.end() ? std::string() : it->second;
      },
      [](const char* name) { return std::string(name) == "bce"; });
  EXPECT_TRUE(s.el);
  EXPECT_TRUE(s.ech);
  EXPECT_FALSE(s.rep);
  EXPECT_FALSE(s.hpa);
  EXPECT_FALSE(s.vpa);
  EXPECT_FALSE(s.bs);
  EXPECT_TRUE(s.lf);
  EXPECT_TRUE(s.ri);
  EXPECT_FALSE(s.csr);
  EXPECT_TRUE(s.bce);
  EXPECT_FALSE(s.single_offs);
  EXPECT_TRUE(s.wrap_waits) << "no auto margins: the cursor stays at the edge";
}

}  // namespace
