// Body markup without a screen: the message window's rows for a body, and
// the quote of a reply.
#include "reader/format/body_markup.hpp"

#include <gtest/gtest.h>

#include <string>

#include "support/format_fixture.hpp"

namespace {

using testing_format::span_of;

std::string lines(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s += "a\n";
  return s;
}

// A name line and a date line, then n lines of text.
std::string message(int n, const std::string& text = "text",
                    const std::string& name = "The Sysop") {
  std::string s = name + "\r\n12/31/91\r\n";
  for (int i = 0; i < n; ++i) s += text + "\r\n";
  return s;
}

TEST(CountBodyLines, TheLineFeedsUnlessRenderingNeedsMore) {
  struct Case {
    const char* what;
    std::string body;
    int rows;
  } cases[] = {
      {"three lines get 16", "a\r\nb\r\nc", 16},
      {"30 line feeds", message(28), 30},
      {"a long name line does not wrap in the window", message(20, "t", std::string(85, 'n')), 22},
      {"1000 line feeds", lines(1000), 1000},
      {"line feeds in a row count, though only the last is written",
       std::string(1000, '\n'), 1000},
      {"an ESC asks for 400 rows", "x\x1b[0m", 400},
      {"any ESC byte, a colour code's digit too", "\x03\x1b" + std::string(30, '\n'), 400},
      {"but 500 line feeds keep their 500", lines(500) + "\x1b", 500},
      {"as many as a window can have", lines(70000), 65535},
      {"a text of 1600 characters wraps 20 times", message(0) + std::string(80 * 20, 'x'), 22},
      {"lines of 100 take two rows each", message(20, std::string(100, 'w')), 42},
      {"ten tabs reach past the last column", message(40, std::string(10, '\t')), 82},
      {"centring spaces that push a line past the last column",
       message(20, "\x02" + std::string(40, 'a') + "\x02" + std::string(40, 'b')), 42},
      {"twenty tabs in the name line only", std::string(20, '\t'), 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(count_body_lines(static_cast<std::uint32_t>(c.body.size()), span_of(c.body)), c.rows)
        << c.what;
  }
}

TEST(CountBodyLines, OnlyTheFirstLengthBytes) {
  const std::string body = message(40);
  EXPECT_EQ(count_body_lines(static_cast<std::uint32_t>(message(20).size()), span_of(body)), 22);
  EXPECT_EQ(count_body_lines(static_cast<std::uint32_t>(body.size() + 100), span_of(body)), 42);
}

TEST(Quote, StartsAtTheDateLinesEndWithoutCodes) {
  EXPECT_EQ(quote_of(span_of("N\r\nD\r\nA\x03" "1b\r\nc\x01\x02" "d")), "\r\r\nAb\r\r\nc" "d");
  EXPECT_EQ(quote_of(span_of("N\r\nD")), "");
  EXPECT_EQ(quote_of(span_of("")), "");
}

TEST(BodyBytes, LineEndsAndColourDigits) {
  const std::string s = "a\r\nb\n\x03" "7\x03";
  const BodyBytes b{span_of(s)};
  // A CR ends its line, and so does the byte before each LF.
  const bool ends[] = {false, true, false, true, false, false, false, false};
  ASSERT_EQ(b.size(), 8);
  for (std::int64_t i = 0; i < b.size(); ++i) EXPECT_EQ(b.line_end(i), ends[i]) << i;
  EXPECT_EQ(b.byte(-1), -1);
  EXPECT_EQ(b.byte(8), -1);
  EXPECT_EQ(b.colour_digit(5), '7');
  EXPECT_EQ(b.colour_digit(7), '\0') << "a colour code at the very end has no digit";
}

TEST(BodyBytes, CentringSpaces) {
  struct Case {
    std::string body;
    int spaces;
  } cases[] = {
      {"\x02" + std::string(20, 'x') + "\r\n", 29},           // the mark counts itself
      {"\x02\x03" "1" + std::string(78, 'y'), 0},             // 79 counted
      {"\x02" + std::string(10, 'x') + "\r\nmore", 34},       // the line ends at its CR
      {"\x02" + std::string(100, 'x'), 0},                    // too long to centre
      {"\x02\x03" "1\x03" "2ab\r\n", 38},                    // codes and digits count nothing
  };
  for (const Case& c : cases) {
    EXPECT_EQ(centring_spaces(BodyBytes{span_of(c.body)}, 0), c.spaces) << c.body;
  }
}

}  // namespace
