#include "platform/terminal/looks.hpp"

#include <gtest/gtest.h>

namespace {

using pc::ColourMode;
using pc::Look;

// Attributes that the program puts side by side must look different in
// monochrome: the menu's highlight and its items, the list marker and the
// list, an input field and the text around it, a box and the screen.
TEST(Looks, MonochromeKeepsWhatTheProgramSetsApartApart) {
  struct Pair {
    const char* what;
    std::uint8_t a, b;
  };
  const Pair pairs[] = {
      {"menu highlight / menu item", 0x03, 0x04},
      {"menu item / the menu's frame", 0x04, 0x1F},
      {"menu description / the bar of blocks", 0x1F, 0x01},
      {"list marker / list text", 0x0C, 0x0F},
      {"input field / text after it", 0x1E, 0x0F},
      {"input field / plain text", 0x1E, 0x07},
      {"help box / screen", 0x1F, 0x07},
      {"extracting hint / screen", 0x21, 0x07},
      {"reader sub name / date", 0x02, 0x05},
      {"window frame / inactive frame", 0x01, 0x03},
  };
  for (const Pair& p : pairs) {
    EXPECT_NE(pc::look_of(p.a, ColourMode::Mono), pc::look_of(p.b, ColourMode::Mono)) << p.what;
  }
}

TEST(Looks, MonochromeRulesOneByOne) {
  struct Case {
    std::uint8_t attr;
    Look look;
  };
  const auto look = [](bool reverse, bool bold, bool underline, bool blink, bool hidden) {
    Look l;
    l.reverse = reverse;
    l.bold = bold;
    l.underline = underline;
    l.blink = blink;
    l.hidden = hidden;
    return l;
  };
  const Case cases[] = {
      {0x07, look(false, false, false, false, false)},
      {0x02, look(false, false, false, false, false)},  // green, cyan, brown: plain
      {0x06, look(false, false, false, false, false)},
      {0x01, look(false, false, true, false, false)},  // blue, red, magenta: underlined
      {0x05, look(false, false, true, false, false)},
      {0x0E, look(false, true, false, false, false)},  // bright: bold
      {0x0D, look(false, true, true, false, false)},
      {0x70, look(true, false, false, false, false)},  // any background: reverse
      {0x47, look(true, false, false, false, false)},
      {0x94, look(true, false, true, true, false)},    // red on blue, blinking
      {0x00, look(false, false, false, false, true)},  // its own background: hidden
      {0x44, look(true, false, false, false, true)},
      {0x80, look(false, false, false, true, true)},
  };
  for (const Case& c : cases)
    EXPECT_EQ(pc::look_of(c.attr, ColourMode::Mono), c.look) << std::hex << int(c.attr);
}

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
  const auto with = [](Look l, bool Look::*rendition) {
    l.*rendition = true;
    return l;
  };
  const Look bold = with(Look{}, &Look::bold);
  const Look bold_blink = with(bold, &Look::blink);
  const Look blinking = with(colours(97, 44), &Look::blink);
  const Look bold_red_on_blue = with(colours(31, 44), &Look::bold);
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
      {"hidden is no SGR matter", colours(37, 40), with(colours(37, 40), &Look::hidden), true, ""},
      {"foreground alone", colours(97, 44), colours(93, 44), true, "\x1b[93m"},
      {"both colours", colours(97, 44), colours(34, 40), true, "\x1b[34;40m"},
      {"blink off alone", blinking, colours(97, 44), true, "\x1b[25m"},
      {"blink off without single offs: reset", blinking, colours(97, 44), false, "\x1b[0;97;44m"},
      {"to default: reset", colours(97, 44), Look{}, true, "\x1b[m"},
      {"bold kept, blink off", bold_blink, bold, true, "\x1b[25m"},
      {"bold and blink off: reset", bold_blink, Look{}, true, "\x1b[m"},
      {"background to the default on a bold pen", bold_red_on_blue, with(colours(31, 0), &Look::bold), true,
       "\x1b[49m"},
      {"colours and bold off: reset, shorter than the steps", bold_red_on_blue, Look{}, true, "\x1b[m"},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::sgr(c.from, c.to, c.single_offs), c.bytes) << c.what;
}

}  // namespace
