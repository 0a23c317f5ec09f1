#include "platform/terminal/terminfo.hpp"

#include <gtest/gtest.h>

namespace {

using pc::ColourMode;

TEST(TerminfoTest, PaddingIsTakenOutOfStrings) {
  struct Case {
    const char* in;
    const char* out;
  };
  const Case cases[] = {
      {"\x1b[?1049h", "\x1b[?1049h"},
      {"\x1b[H\x1b[2J$<50>", "\x1b[H\x1b[2J"},  // padding at the end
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

}  // namespace
