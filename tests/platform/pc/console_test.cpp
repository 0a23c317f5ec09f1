#include "platform/pc/console.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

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

// Random streams of text, controls and sequences (whole, malformed, overlong,
// cut anywhere) written whole, in random pieces and a byte at a time leave
// the same video memory, cursor, attribute, escape count and saved cursor.
class ConsoleStream {
 public:
  explicit ConsoleStream(unsigned seed) : rng_(seed) {}

  std::string make() {
    std::string out;
    const int parts = pick(1, 40);
    for (int i = 0; i < parts; ++i) add_part(out);
    return out;
  }
  // Where to cut a stream of `size` bytes into pieces.
  std::vector<std::size_t> cuts(std::size_t size) {
    std::vector<std::size_t> at{0};
    while (at.back() < size) at.push_back(std::min(size, at.back() + pick(1, 12)));
    return at;
  }
  int pick(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng_); }

 private:
  void add_part(std::string& out) {
    switch (pick(0, 8)) {
      case 0: for (int n = pick(1, 90); n > 0; --n) out += char(pick(' ', '~')); break;
      case 1: out += "\r\n\b\t\a"[pick(0, 4)]; break;
      case 2: out += char(pick(0, 255)); break;
      case 3: out += "\x1b[" + numbers() + final_byte(); break;
      case 4: out += "\x1b[" + std::string(std::size_t(pick(60, 68)), "0;9"[pick(0, 2)]) + final_byte(); break;
      case 5: out += "\x1b[" + numbers() + char("\x00\x1b\n\x7f\xc4"[pick(0, 4)]); break;
      case 6: out += std::string("\x1b") + char(pick(0, 255)); break;
      case 7: out += "\x1b[" + numbers(); break;  // ended by whatever comes next
      case 8: out += "\x1b[s"; break;
    }
  }
  std::string numbers() {
    std::string s;
    if (pick(0, 5) == 0) s += "?= !/"[pick(0, 4)];
    for (int n = pick(0, 6); n > 0; --n) {
      if (pick(0, 3) != 0) s += std::to_string(pick(0, 3) == 0 ? pick(0, 99999) : pick(0, 60));
      if (n > 1) s += ';';
    }
    return s;
  }
  char final_byte() {
    if (pick(0, 4) == 0) return char(pick(0x40, 0x7E));
    return "HfABCDJKmsu"[pick(0, 10)];
  }
  std::mt19937 rng_;
};

TEST_F(ConsoleTest, AnyStreamLandsAsItsBytesDoOneByOne) {
  struct Geometry {
    std::uint8_t mode;
    int rows;
  } const geometries[] = {{3, 25}, {3, 43}, {3, 1}, {1, 25}, {0, 2}, {7, 25}};
  const auto state = [] {
    const auto colour = pc::video::segment(pc::video::kColourSegment);
    const auto mono = pc::video::segment(pc::video::kMonoSegment);
    const pc::video::CursorInfo c = pc::video::get_cursor(pc::video::active_page());
    return std::string(colour.begin(), colour.end()) + std::string(mono.begin(), mono.end()) +
           char(c.col) + char(c.row) + char(console::ansi_attr()) +
           std::to_string(console::escapes_written());
  };
  ConsoleStream streams(16);
  for (int round = 0; round < 300; ++round) {
    const Geometry g = geometries[round % std::size(geometries)];
    const std::string bytes = streams.make();
    const std::vector<std::size_t> cuts = streams.cuts(bytes.size());
    std::string seen[3];
    for (int how = 0; how < 3; ++how) {
      console::reset();
      pc::video::reset();
      pc::video::set_mode(g.mode);
      pc::video::set_rows(g.rows);
      if (how == 0) console::write(bytes);
      if (how == 1) {
        for (std::size_t i = 1; i < cuts.size(); ++i) {
          console::write(std::string_view(bytes).substr(cuts[i - 1], cuts[i] - cuts[i - 1]));
        }
      }
      if (how == 2) {
        for (const char ch : bytes) console::put(ch);
      }
      console::write("\x1b[uQ");  // the saved cursor, whatever was pending
      seen[how] = state();
    }
    ASSERT_TRUE(seen[0] == seen[2]) << "whole, round " << round;
    ASSERT_TRUE(seen[1] == seen[2]) << "in pieces, round " << round;
  }
}
