#include "platform/terminal/looks.hpp"

#include <gtest/gtest.h>

namespace {

using pc::ColourMode;
using pc::Look;

TEST(Looks, ColoursAreTheAnsiOnes) {
  EXPECT_EQ(pc::look_of(0x1E, ColourMode::Colours16).fg, 93);
  EXPECT_EQ(pc::look_of(0x1E, ColourMode::Colours16).bg, 44);
  EXPECT_EQ(pc::look_of(0x1E, ColourMode::Colours8).fg, 33);
  EXPECT_TRUE(pc::look_of(0x1E, ColourMode::Colours8).bold);
  EXPECT_EQ(pc::look_of(0x4C, ColourMode::Colours16).fg, 91);
  EXPECT_EQ(pc::look_of(0x4C, ColourMode::Colours16).bg, 41);
  EXPECT_TRUE(pc::look_of(0xF0, ColourMode::Colours16).blink);
}

// From one pen to another by the shorter of the steps and a reset.
TEST(Looks, SgrIsTheShortestWay) {
  const auto colours = [](int fg, int bg) {
    Look l;
    l.fg = fg;
    l.bg = bg;
    return l;
  };
  Look bold_blink;
  bold_blink.bold = bold_blink.blink = true;
  Look bold;
  bold.bold = true;
  Look hidden = colours(37, 40);
  hidden.hidden = true;
  struct Case {
    const char* what;
    std::optional<Look> from;
    Look to;
    bool single_offs;
    const char* bytes;
  };
  const Case cases[] = {
      {"unknown to default", std::nullopt, Look{}, true, "\x1b[m"},
      {"unknown to colours", std::nullopt, colours(97, 44), true, "\x1b[0;97;44m"},
      {"the same", colours(97, 44), colours(97, 44), true, ""},
      {"hidden is no SGR matter", colours(37, 40), hidden, true, ""},
      {"foreground alone", colours(97, 44), colours(93, 44), true, "\x1b[93m"},
      {"both colours", colours(97, 44), colours(34, 40), true, "\x1b[34;40m"},
      {"blink off alone",
       [&] {
         Look l = colours(97, 44);
         l.blink = true;
         return l;
       }(),
       colours(97, 44), true, "\x1b[25m"},
      {"blink off without single offs: reset",
       [&] {
         Look l = colours(97, 44);
         l.blink = true;
         return l;
       }(),
       colours(97, 44), false, "\x1b[0;97;44m"},
      {"to default: reset", colours(97, 44), Look{}, true, "\x1b[m"},
      {"bold kept, blink off", bold_blink, bold, true, "\x1b[25m"},
      {"bold and blink off: reset", bold_blink, Look{}, true, "\x1b[m"},
      {"background to the default on a bold pen",
       [&] {
         Look l = colours(31, 44);
         l.bold = true;
         return l;
       }(),
       [&] {
         Look l = colours(31, 0);
         l.bold = true;
         return l;
       }(),
       true, "\x1b[49m"},
      {"colours and bold off: reset, shorter than the steps",
       [&] {
         Look l = colours(31, 44);
         l.bold = true;
         return l;
       }(),
       Look{}, true, "\x1b[m"},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::sgr(c.from, c.to, c.single_offs), c.bytes) << c.what;
}

}  // namespace
