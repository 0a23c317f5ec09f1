#include "platform/pc/console.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "platform/pc/video.hpp"
#include "support/pc_fixture.hpp"

using namespace testing_pc;
namespace console = pc::console;

class ConsoleTest : public PcTest {};

TEST_F(ConsoleTest, CursorPositionAndColoursLandInCells) {
  console::write("\x1b[3;5HA\x1b[1;31mB\x1b[0;44mC\x1b[7mD");
  EXPECT_EQ(text_at(4, 2, 4), "ABCD");
  EXPECT_EQ(attr_at(4, 2), 0x07);
  EXPECT_EQ(attr_at(5, 2), 0x0C);  // bright red on black
  EXPECT_EQ(attr_at(6, 2), 0x17);  // white on blue
  EXPECT_EQ(attr_at(7, 2), 0x71);  // reversed
}

TEST_F(ConsoleTest, SgrTable) {
  struct Case {
    const char* seq;
    std::uint8_t attr;
  } cases[] = {
      {"\x1b[0m", 0x07},     {"\x1b[1m", 0x0F},     {"\x1b[5m", 0x87},
      {"\x1b[1;22m", 0x07},  {"\x1b[5;25m", 0x07},  {"\x1b[7;27m", 0x07},
      {"\x1b[8m", 0x00},     {"\x1b[32;45m", 0x52}, {"\x1b[33;46m", 0x36},
      {"\x1b[34;39m", 0x07}, {"\x1b[41;49m", 0x07}, {"\x1b[1;5;36;44m", 0x9B},
      {"\x1b[m", 0x07},
  };
  for (const Case& c : cases) {
    console::write("\x1b[0m");
    console::write(c.seq);
    EXPECT_EQ(console::ansi_attr(), c.attr) << c.seq + 1;
  }
}

// A sequence of 64 bytes is the longest kept: its 65 numbers all act; one
// byte more and it is dropped, the attribute as it was.
TEST_F(ConsoleTest, TheLongestSequenceKeepsEveryNumber) {
  struct Case {
    std::string before, seq;
    std::uint8_t attr;
  } cases[] = {
      {"\x1b[31m", "\x1b[" + std::string(63, ';') + "1m", 0x0F},
      {"\x1b[1;44m", "\x1b[" + std::string(64, ';') + "m", 0x07},
      {"\x1b[32m", "\x1b[" + std::string(64, ';') + "1m", 0x02},
  };
  for (const Case& c : cases) {
    console::write("\x1b[0m" + c.before);
    console::write(c.seq);
    EXPECT_EQ(console::ansi_attr(), c.attr) << c.seq.size();
  }
}

// The reset without a byte written: any attribute back to 0x07, a sequence
// begun and not ended dropped, the saved cursor kept.
TEST_F(ConsoleTest, ResetRenditionWritesNothing) {
  struct Case {
    const char* before;
    const char* after;
    const char* shown;
  } cases[] = {
      {"\x1b[1;5;7;8;31;44m", "A", "A"},
      {"\x1b[8m\x1b[3", "1mB", "1mB"},
      {"\x1b", "[8mC", "[8mC"},
  };
  for (const Case& c : cases) {
    console::reset();
    console::write("\x1b[2;1H\x1b[s\x1b[1;1H");
    console::write(c.before);
    const std::uint64_t escapes = console::escapes_written();
    console::reset_rendition();
    EXPECT_EQ(console::ansi_attr(), 0x07) << c.after;
    EXPECT_EQ(console::escapes_written(), escapes);
    console::write(c.after);
    EXPECT_EQ(text_at(0, 0, static_cast<int>(std::strlen(c.shown))), c.shown) << c.after;
    EXPECT_TRUE(attrs_are(0, 0, static_cast<int>(std::strlen(c.shown)), 0x07)) << c.after;
    console::write("\x1b[uD");
    EXPECT_EQ(char_at(0, 1), 'D') << "the saved cursor stays";
  }
}

TEST_F(ConsoleTest, LineEndsWrapAndScroll) {
  console::write("\x1b[1;80HXY");  // X in the last column wraps at once
  EXPECT_EQ(char_at(79, 0), 'X');
  EXPECT_EQ(char_at(0, 1), 'Y');
  console::write("\x1b[25;1HTOP\n");  // a line feed on the last row scrolls
  EXPECT_EQ(text_at(0, 23, 3), "TOP");
  EXPECT_EQ(char_at(0, 0), 'Y');
  console::write("ab\rc\bd\te");  // the tab writes blanks up to column 8
  EXPECT_EQ(text_at(0, 24, 9), "d       e");
}

TEST_F(ConsoleTest, EraseSaveRestore) {
  console::write("0123456789");
  console::write("\x1b[1;4H\x1b[K");
  EXPECT_EQ(text_at(0, 0, 10), "012       ");
  console::write("\x1b[5;5H\x1b[s\x1b[10;10H\x1b[uZ");
  EXPECT_EQ(char_at(4, 4), 'Z');
  console::write("\x1b[44m\x1b[2J");
  EXPECT_EQ(row_text(0), std::string(80, ' '));
  EXPECT_EQ(attr_at(40, 12), 0x17);
  const auto c = pc::video::get_cursor(0);
  EXPECT_EQ(c.col, 0);
  EXPECT_EQ(c.row, 0);
}

TEST_F(ConsoleTest, MalformedSequencesAreDroppedWithoutHarm) {
  console::write("\x1b[");  // unterminated
  console::write(std::string(10000, '9'));
  console::write("\x1b[0mOK");
  EXPECT_NE(row_text(24).find("9OK "), std::string::npos);  // digits printed, then OK
  // The flood of digits is not a sequence any more; after it the driver is
  // back to normal and a later sequence still works.
  console::write("\x1b[2J\x1b[?25l\x1b[=7h\x1b]0;title\x07X");
  EXPECT_EQ(console::ansi_attr(), 0x07);
  EXPECT_EQ(pc::video::get_cursor(0).row, 0);
  EXPECT_EQ(console::escapes_written(), 6u);
}

TEST_F(ConsoleTest, TextModeLineFeedAndDirectOutput) {
  console::print("%s\n%d", "ab", 42);
  EXPECT_EQ(text_at(0, 0, 2), "ab");
  EXPECT_EQ(text_at(0, 1, 2), "42");
  console::set_text_attr(0x1E);
  console::cputs("\x1b[1m");  // direct output interprets nothing
  EXPECT_EQ(char_at(2, 1), 0x1B);
  EXPECT_EQ(attr_at(2, 1), 0x1E);
}

// Text written in one go lands as it does byte by byte: the same cells and
// cursor, wherever the run starts and whatever it runs into (the last
// column, the last row, controls, sequences, bytes above 127).
TEST_F(ConsoleTest, ARunOfTextLandsAsItsBytesDoOneByOne) {
  struct Case {
    const char* at;  // where the text starts
    std::string text;
  };
  const Case cases[] = {
      {"\x1b[3;5H", "plain words in a row"},
      {"\x1b[1;70H", "runs over the last column and on"},
      {"\x1b[25;60H", "the last row wraps and scrolls the screen up"},
      {"\x1b[2;1H", "tab\there, cr\rand bs\b, bell\a, lf\nend"},
      {"\x1b[4;75H", "co\x1b[1;33mlour\x1b[0m and \x1b[44mback"},
      {"\x1b[5;78H", "\xB0\xB1\xB2\xDB\x7F\x01\x1b x"},
  };
  const auto page = [] {
    const std::span<const std::uint8_t> cells = pc::video::displayed();
    const pc::video::CursorInfo c = pc::video::get_cursor(pc::video::active_page());
    return std::string(cells.begin(), cells.end()) + char(c.col) + char(c.row);
  };
  for (const Case& c : cases) {
    console::write("\x1b[0m\x1b[2J");
    console::write(c.at);
    console::write(c.text);
    const std::string whole = page();
    console::write("\x1b[0m\x1b[2J");
    console::write(c.at);
    for (const char ch : c.text) console::put(ch);
    EXPECT_EQ(whole, page()) << c.text;
  }
  console::write("\x1b[0m\x1b[2J\x1b[1;77Habcdef");
  EXPECT_EQ(text_at(76, 0, 4), "abcd");
  EXPECT_EQ(text_at(0, 1, 2), "ef");
}
