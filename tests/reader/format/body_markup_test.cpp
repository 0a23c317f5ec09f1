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

TEST(CountBodyLines, RowsForTheWholeBody) {
  struct Case {
    std::string body;
    int rows;
  } cases[] = {
      {"a\r\nb\r\nc", 16},
      {lines(1000), 1001},                       // one row per line written, all kept
      {std::string(1000, '\n'), 16},             // of LFs in a row only the last is written
      {"x\x1b[0m", 400},                          // an ESC asks for 400 rows
      {lines(500) + "\x1b", 501},                // but more when the body needs them
      {lines(70000), 65535},                     // as many as a window can have
      {std::string(80 * 20, 'x'), 21},           // long lines wrap at 80 columns
      {std::string(20, '\t'), 16},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(count_body_lines(static_cast<std::uint32_t>(c.body.size()), span_of(c.body)), c.rows)
        << c.body.size();
  }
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
