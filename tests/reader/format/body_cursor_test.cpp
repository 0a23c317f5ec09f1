#include "reader/format/body_cursor.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "reader/body.hpp"
#include "reader/format/body_markup.hpp"
#include "reader/reader_state.hpp"
#include "support/reader_fixture.hpp"
#include "wnlib/wnlib.hpp"

using namespace testing_pc;

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(BodyByte, WhatEachByteDraws) {
  struct Case {
    std::string body;
    std::size_t at;
    BodyByte want;
  } cases[] = {
      {"a", 0, BodyByte::glyph},        {"ab", 0, BodyByte::glyph},
      {"a\n", 0, BodyByte::hidden},     // the byte before an LF, whatever it is
      {"\x03\n", 0, BodyByte::hidden},  {"\x02\n", 0, BodyByte::hidden},
      {"\n\n", 0, BodyByte::hidden},    {"\n\n", 1, BodyByte::line_feed},
      {"\r", 0, BodyByte::hidden},      {"\rx", 0, BodyByte::hidden},
      {"\x03" "5", 0, BodyByte::colour}, {"\x03", 0, BodyByte::colour},
      {"\x02x", 0, BodyByte::centre},   {"\tx", 0, BodyByte::tab},
      {std::string(1, '\0'), 0, BodyByte::hidden}, {"\x01", 0, BodyByte::hidden},
      {"\b", 0, BodyByte::hidden},      {"\x1b", 0, BodyByte::glyph},
      {"\xff", 0, BodyByte::glyph},     {"\x04", 0, BodyByte::glyph},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(body_byte(bytes_of(c.body), c.at), c.want) << testing::PrintToString(c.body) << " at " << c.at;
  }
}

TEST(BodyParts, SenderLineAndWhereTheWindowTextBegins) {
  struct Case {
    const char* what;
    std::string body;
    std::size_t sender_end, text_start;
  } cases[] = {
      {"as the board writes it", "Bob\r\n12/31/91\r\ntext", 3, 13},
      {"no text", "Bob\r\n12/31/91", 3, 13},
      {"empty", "", 0, 0},
      {"no line end", "Bob", 3, 3},
      {"colour code in the name", "\x03" "5Bob\r\nd\r\nx", 5, 8},
      // The byte after the digit, here the CR, is taken unlooked at: the
      // line runs on to the next CR.
      {"a colour code takes the byte after its digit", "\x03" "5\r\nd\r\nx", 5, 8},
      {"bare LF: the byte before it ends the line", "BobX\nDate\r\nx", 3, 9},
      {"colour code at the very end", "Bo\x03", 3, 3},
  };
  for (const Case& c : cases) {
    const BodyParts p = body_parts(bytes_of(c.body));
    EXPECT_EQ(p.sender_end, c.sender_end) << c.what;
    EXPECT_EQ(p.text_start, c.text_start) << c.what;
  }
}

// The rows the cursor reaches over the window's text, from where the
// header box leaves off: the message window's rows hold them all.
long rows_by_cursor(std::span<const std::uint8_t> body) {
  BodyCursor cursor(body, body_parts(body).text_start);
  while (!cursor.at_end()) cursor.step();
  return cursor.row();
}

TEST(BodyCursor, TheWindowHoldsEveryRowItReaches) {
  std::vector<std::string> bodies = {
      "",
      std::string(80 * 30, 'x'),
      std::string(79, 'x') + "\r\n" + std::string(81, 'y'),
      std::string(200, '\t') + "x",
      std::string(40, '\n') + "\n",
      "\x02" + std::string(200, 'c') + "\r\n\x02short\r\n",
      "N\r\nD\r\n" + std::string(80 * 30, 'x'),
      "N\r\nD\r\n" + std::string(200, '\t') + "x",
      "N\r\nD\r\n\x02" + std::string(40, 'c') + "\x02" + std::string(60, 'c'),
  };
  std::mt19937 rng(13);
  const std::string alphabet = std::string("ab \t\r\n\x01\x02\x03\b\x1b", 11) + std::string(1, '\0');
  for (int n = 0; n < 300; ++n) {
    std::string b(static_cast<std::size_t>(rng() % 600), ' ');
    for (char& c : b) c = alphabet[rng() % alphabet.size()];
    bodies.push_back(b);
  }
  for (const std::string& b : bodies) {
    const int rows = count_body_lines(static_cast<std::uint32_t>(b.size()), bytes_of(b));
    EXPECT_LE(rows_by_cursor(bytes_of(b)), rows) << testing::PrintToString(b);
  }
}

// Walking to the end by runs of glyphs lands where every single step does,
// from any start and column.
TEST(BodyCursor, ToEndLandsWhereEveryStepDoes) {
  std::vector<std::string> bodies = {
      "", "x", std::string(79, 'x'), std::string(80, 'x'), std::string(81, 'x'), std::string(80 * 3 + 7, 'x'),
      "ab\r\ncd\n", "ab\n\n", std::string(78, 'x') + "\t" + std::string(5, 'y'),
      "\x02" + std::string(30, 'c') + "\r\n", "a\x03" "5bc\x08d\x01e\0f\x1bg\xff",
  };
  std::mt19937 rng(29);
  const std::string alphabet = std::string("abcdefgh \t\r\n\x01\x02\x03\b\x1b\xb0", 16) + std::string(1, '\0');
  for (int n = 0; n < 300; ++n) {
    std::string b(static_cast<std::size_t>(rng() % 400), ' ');
    for (char& c : b) c = rng() % 4 ? 'a' + static_cast<char>(rng() % 26) : alphabet[rng() % alphabet.size()];
    bodies.push_back(b);
  }
  for (const std::string& b : bodies) {
    for (const int col : {1, 40, 79, 80}) {
      const std::size_t from = b.empty() ? 0 : rng() % b.size();
      BodyCursor stepped(bytes_of(b), from, 3, col), walked(bytes_of(b), from, 3, col);
      while (!stepped.at_end()) stepped.step();
      walked.to_end();
      EXPECT_EQ(walked.row(), stepped.row()) << testing::PrintToString(b) << " from " << from << " col " << col;
      EXPECT_EQ(walked.col(), stepped.col()) << testing::PrintToString(b) << " from " << from << " col " << col;
      EXPECT_EQ(walked.line_feeds(), stepped.line_feeds()) << testing::PrintToString(b);
      EXPECT_EQ(walked.index(), stepped.index()) << testing::PrintToString(b);
    }
  }
}

// The spaces of every centring mark of a body, alone and in order (each
// counted from the one before on its line): lines with colour codes before
// and after the marks, near both ends of bodies shorter and longer than
// sixteen bytes.
TEST(CentringMarks, EachMarkCountsTheRestOfItsLine) {
  std::vector<std::string> bodies = {
      "\x02", "\x02\x03", "\x03" "1\x02", "\x02\x02\x03" "1ab\r\n", "ab\x02\x03" "1\x02\x03" "2cd\n\x02x",
      std::string(20, '\x02'), std::string(40, 'a') + "\x02\x03" "1\x03" "2" + std::string(90, 'b') + "\x02",
      "\x03" "1\x03" "2\x02" + std::string(30, 'c') + "\x02\x03" "3\r\n\x02\x03",
  };
  std::mt19937 rng(31);
  const std::string alphabet("ab \t\r\n\x02\x02\x03\x03", 10);
  for (int n = 0; n < 300; ++n) {
    std::string b(static_cast<std::size_t>(rng() % 120), ' ');
    for (char& c : b) c = rng() % 3 ? 'a' : alphabet[rng() % alphabet.size()];
    bodies.push_back(b);
  }
  // Half of what the rest of the line leaves of 80 columns: up to its CR or
  // the byte before its line feed, a colour code and its digit counting none.
  const auto by_hand = [](const std::string& b, std::size_t mark) {
    long columns = 0;
    for (std::size_t i = mark; i < b.size() && b[i] != '\r' && !(i + 1 < b.size() && b[i + 1] == '\n'); ++i) {
      columns += b[i] == '\x03' ? -1 : 1;
    }
    return columns >= 80 ? 0 : static_cast<int>((80 - columns) / 2);
  };
  for (const std::string& b : bodies) {
    CentringMarks marks;
    for (std::size_t i = 0; i < b.size(); ++i) {
      if (b[i] != '\x02') continue;
      const int want = by_hand(b, i);
      EXPECT_EQ(centring_spaces(bytes_of(b), i), want) << testing::PrintToString(b) << " at " << i;
      EXPECT_EQ(marks.spaces(bytes_of(b), bytes_of(b).data() + i), want) << testing::PrintToString(b) << " at " << i;
    }
  }
}

// The rows of bodies rendered into a message window as the reader does it,
// from where the header box leaves off.
class MatchRowTest : public ReaderTest {
 protected:
  // The 0-based window row of the only '#' of the body, -1 when none.
  int rendered_row(const std::string& body) {
    const int rows = count_body_lines(static_cast<std::uint32_t>(body.size()), bytes_of(body));
    const int w = wn_createw(rows, 80, 1, 7, 1, 1, 16, 80, 0, 5, nullptr, nullptr);
    reader_state.body_pos = static_cast<std::int64_t>(body_parts(bytes_of(body)).text_start);
    int lines = 0;
    render_body(w, msg_header{}, RENDER_WINDOW, bytes_of(body), lines);
    const wn_tile* t = wn_table[w]->tiles[0];
    int found = -1;
    for (int cell = 0; cell < t->vsrows * t->vscols; ++cell) {
      if (t->cells[cell].ch == '#') found = cell / t->vscols;
    }
    wn_delw(w);
    return found;
  }
};

TEST_F(MatchRowTest, RowOfTheByteAsTheWindowDrawsIt) {
  const std::string head = "Bob\r\n12/31/91\r\n";
  struct Case {
    const char* what;
    std::string text;  // after the name and date lines; '#' marks the byte
    long row;
  } cases[] = {
      {"first line (the LF after the date line opens row 1)", "ab#c", 1},
      {"third line", "one\r\ntwo\r\n#", 3},
      {"wrapped once", std::string(80, 'x') + "#", 2},
      {"last column", std::string(79, 'x') + "#", 1},
      {"80 columns, then a line end: the wrap and the LF each take a row",
       std::string(80, 'x') + "\r\n#", 3},
      {"colour codes take no column", "\x03" "5" + std::string(79, 'x') + "\x03" "1#", 1},
      {"tabs to multiples of ten", std::string(8, '\t') + "#", 1},
      {"tabs past the edge wrap", std::string(9, '\t') + "#", 2},
      {"a tab after 79 columns", std::string(79, 'x') + "\t#", 2},
      {"centred short line", "\x02" "abc#", 1},
      {"centred line", "\x02" + std::string(70, 'c') + "#", 1},
      {"centring spaces and tabs run over the edge", "\x02" + std::string(7, '\t') + "#", 2},
      {"a line of 80 or more is not centred", "\x02" + std::string(78, 'c') + "#", 1},
      {"bare LFs: only the last of a run is written", "a\n\n\nb\n#", 3},
      {"markup and NULs draw nothing", std::string("\x01\b\0x", 4) + "#", 1},
  };
  for (const Case& c : cases) {
    const std::string body = head + c.text;
    const std::size_t at = body.find('#');
    EXPECT_EQ(match_row(bytes_of(body), at), c.row) << c.what;
    EXPECT_EQ(rendered_row(body), c.row) << c.what << " (the window)";
  }
}

TEST(MatchRow, OutsideTheWindowText) {
  const std::string body = "Bob\r\n12/31/91\r\nline one\r\nline two";
  EXPECT_EQ(match_row(bytes_of(body), 0), 0);                 // the sender's line
  EXPECT_EQ(match_row(bytes_of(body), 6), 0);                 // the date line
  EXPECT_EQ(match_row(bytes_of(body), body.size()), 2);       // the end: the last row
  EXPECT_EQ(match_row(bytes_of(body), body.size() + 50), 2);
  EXPECT_EQ(match_row({}, 0), 0);
}

}  // namespace
