// The program's escape sequences and the colour-code table, on the console.
#include <gtest/gtest.h>

#include <string>

#include "platform/pc/console.hpp"
#include "reader/escapes.hpp"
#include "reader/reader_state.hpp"
#include "support/reader_fixture.hpp"

namespace {

// The console counts the escapes it sees and its ANSI driver interprets
// them, so a sequence shows as the attribute it leaves behind.
class EscapesTest : public testing_pc::ReaderPcTest {
 protected:
};

struct ColourCase {
  char digit;
  int escapes;        // reset included
  std::uint8_t attr;  // the driver's attribute afterwards
};

TEST_F(EscapesTest, ColourDigitsSetTheTableColours) {
  // Starting from bright red on green so that a bare reset shows too.
  const ColourCase cases[] = {
      {'1', 2, 0x03},  // cyan
      {'2', 2, 0x07},  // rendition 23 changes nothing after the reset
      {'3', 2, 0x05},  // magenta
      {'4', 3, 0x17},  // white on blue
      {'5', 2, 0x02},  // green
      {'6', 3, 0x84},  // red, blinking
      {'7', 2, 0x01},  // blue
      {'0', 2, 0x07},  // reset twice
      {'8', 2, 0x07},
      {'9', 2, 0x07},
      {'x', 2, 0x07},
      {'\0', 2, 0x07},
  };
  for (const ColourCase& c : cases) {
    pc::console::reset();
    pc::console::write("\x1b[1;31;42m");
    const auto before = pc::console::escapes_written();
    const char text[] = {'a', 3, c.digit, 'b', '\0'};
    EXPECT_EQ(print_colour_code(text, 1), 2) << "digit " << c.digit;
    EXPECT_EQ(pc::console::escapes_written() - before, static_cast<unsigned>(c.escapes))
        << "digit " << c.digit;
    EXPECT_EQ(pc::console::ansi_attr(), c.attr) << "digit " << c.digit;
  }
}

TEST_F(EscapesTest, PlainModePrintsNothingButStillSkipsTheDigit) {
  reader_state.plain_mode = 1;
  pc::console::write("\x1b[31m");
  const auto before = pc::console::escapes_written();
  const char text[] = {3, '4', '\0'};
  EXPECT_EQ(print_colour_code(text, 0), 1);
  print_escape("\x1b[0m");
  EXPECT_EQ(pc::console::escapes_written(), before);
  EXPECT_EQ(pc::console::ansi_attr(), 0x04);
}

TEST_F(EscapesTest, PrintEscapePrintsTheTextAsIs) {
  print_escape("\x1b[44mA%d");
  EXPECT_EQ(pc::console::escapes_written(), 1u);
  // "%d" is text, not a format.
  EXPECT_EQ(testing_pc::text_at(0, 0, 3), "A%d");
  EXPECT_EQ(testing_pc::attr_at(0, 0), 0x17);
}

}  // namespace
