// A message as plain text: the header box's name and date lines, the
// window's text, and the saved text.
#include "reader/format/plain_text.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "reader/body.hpp"
#include "reader/commands.hpp"
#include "reader/reader_screen.hpp"
#include "reader/reader_state.hpp"
#include "support/reader_fixture.hpp"
#include "support/format_fixture.hpp"

using namespace testing_pc;

using namespace testing_format;

namespace {

struct Lines {
  std::string body, name, date;
  std::size_t date_end;
};

// Bodies whose header lines the header box shows as text, cell for cell.
const std::vector<Lines> kShownLines = {
    {"The Sysop\r\n12/31/91 09:00\r\nHello", "The Sysop", "12/31/91 09:00", 25},
    {"Name\nDate\nText", "Nam", "Dat", 8},           // the byte before an LF ends the line
    {"Name\rDate\rText", "Name", "ate", 9},          // a bare CR: two bytes are passed over
    {"Bo\x03" "1b\r\nD\r\nx", "Bob", "D", 8},        // a colour code and its digit
    {"N\r\nD\x03" "7\r\n", "N", "D", 8},             // a code at the date line's end
    {"Name", "Name", "", 6},
    {"", "", "", 2},
    {"N\r\n\r\nText", "N", "", 3},
};

TEST(SplitBody, NameAndDateLines) {
  for (const Lines& c : kShownLines) {
    const body_lines got = split_body(span_of(c.body));
    EXPECT_EQ(got.name, c.name) << c.body;
    EXPECT_EQ(got.date, c.date) << c.body;
    EXPECT_EQ(got.date_end, c.date_end) << c.body;
  }
}

TEST(SplitBody, QuirksOfTheHeaderBox) {
  // After a colour code's digit the byte is taken unexamined: here the CR,
  // so the name line runs on into the next line (line ends left out).
  const body_lines run_on = split_body(span_of("Bo\x03" "1\r\nDate\r\nText"));
  EXPECT_EQ(run_on.name, "BoDate");
  EXPECT_EQ(run_on.date, "Text");
  EXPECT_EQ(run_on.date_end, 16u);
  // Markup and control bytes are not text; a tab is a blank.
  const body_lines marked = split_body(span_of("A\x01\x02\tB\x1b\r\n\x02" "D\r\n"));
  EXPECT_EQ(marked.name, "A B");
  EXPECT_EQ(marked.date, "D");
  // A code as the body's last byte: its digit and the byte after lie past the end.
  EXPECT_EQ(split_body(span_of("AB\x03")).name, "AB");
}

class HeaderBoxTest : public ReaderTest {};

// The rule is the header box's own: the same lines on the screen, and the
// body left where the box leaves it.
TEST_F(HeaderBoxTest, SplitBodyFindsWhatTheHeaderBoxShows) {
  for (const Lines& c : kShownLines) {
    msg_header h{};
    std::strcpy(h.title, "T");
    std::strcpy(h.sub_name, "S");
    h.msg_number = 1;
    h.msg_count = 1;
    char name_line[kTextBuffer] = "";
    show_message_header(h, span_of(c.body), name_line);
    const body_lines got = split_body(span_of(c.body));
    EXPECT_EQ(static_cast<std::size_t>(reader_state.body_pos), got.date_end) << c.body;
    auto shown = [](int row) {
      std::string t = text_at(9, row, 60);
      return t.substr(0, t.find_last_not_of(' ') + 1);
    };
    EXPECT_EQ(shown(3), got.name) << c.body;
    EXPECT_EQ(shown(4), got.date) << c.body;
  }
}

struct Window {
  std::string in, out;
};

TEST(WindowText, WhatTheWindowWrites) {
  const std::vector<Window> cases = {
      {"a\x03" "1b", "ab"},
      {"a\x01\x02" "b", "ab"},
      {"a\r\nb", "a\nb"},
      {"ab\nc", "a\nc"},          // the byte before an LF is the line end
      {"a\r\r\nb", "a\nb"},
      {"a\rb", "ab"},             // a bare CR is no line break
      {"x\x03\r\ny", "x\ny"},     // the code takes the CR for its digit
      {"x\x03\ny", "x\ny"},       // a 3 before an LF is a line end, not a code
      {"a\x03", "a"},
      {std::string("n\0u\x08l", 5), "nul"},
      {"\x1b[1mart\x07", "\x1b[1mart\x07"},
      {"\x82\xC9\xCD", "\x82\xC9\xCD"},
      {"", ""},
  };
  for (const Window& c : cases) EXPECT_EQ(window_text(span_of(c.in)), c.out) << c.in;
}

// The window goes over plain bytes a block at a time: a markup byte or a
// line end at any place of a long run, and the low bytes that are neither.
TEST(WindowText, MarkupAnywhereInALongRun) {
  for (std::size_t k = 0; k < 24; ++k) {
    const std::string before(k, 'x'), after(23 - k, 'y');
    EXPECT_EQ(window_text(span_of(before + "\x01" + after)), before + after) << k;
    EXPECT_EQ(window_text(span_of(before + "\x03" "7" + after)), before + after) << k;
    EXPECT_EQ(window_text(span_of(before + "\r\n" + after)), before + "\n" + after) << k;
    EXPECT_EQ(window_text(span_of(before + "\x04\t\x0b\x0c\x1b\xff" + after)),
              before + "\x04\t\x0b\x0c\x1b\xff" + after)
        << k;
  }
}

TEST(BodyText, TheTextAfterTheDateLine) {
  const std::vector<Window> cases = {
      {"N\r\nD\r\nHello\r\nWorld", "Hello\nWorld"},
      {"N\r\nD\r\n\r\nX\r\n", "\nX\n"},
      {"N\r\nD", ""},
      {"N\rD\rX", "X"},  // the date line is empty; its bare CR is no line break
      {"N\nD\nX", "X"},
      {"", ""},
  };
  for (const Window& c : cases) EXPECT_EQ(body_text(span_of(c.in)), c.out) << c.in;
}

TEST(TitleText, AsTheHeaderBoxPrintsIt) {
  EXPECT_EQ(title_text("Hi \x03" "1there"), "Hi there");
  EXPECT_EQ(title_text("\x03" "1\x03" "2x"), "\x03" "2x");  // after the digit, unexamined
  EXPECT_EQ(title_text(std::string_view("abc\0def", 7)), "abc");
  EXPECT_EQ(title_text("a\x03"), "a");
  EXPECT_EQ(title_text("a\x03" "1"), "a");
}

TEST(FieldText, ControlBytesOut) {
  EXPECT_EQ(field_text("a\tb"), "a b");
  EXPECT_EQ(field_text("a\r\nb\x01\x1b"), "ab");
  EXPECT_EQ(field_text("\x82\x7F~"), "\x82\x7F~");
}

const std::string kBody =
    "Jos\x82\r\n12/31/91 09:00\r\nLine \x03" "5one\r\n\x02" "Centred\x01\r\n\r\nLast \xC9\xCD\xBB";

TEST(SaveText, Utf8) {
  EXPECT_EQ(save_text(header_of("Main Board", "Caf\x82 \x03" "1news"), span_of(kBody), true),
            "Sub: Main Board\n"
            "Title: Café news\n"
            "From: José\n"
            "Date: 12/31/91 09:00\n"
            "\n"
            "Line one\n"
            "Centred\n"
            "\n"
            "Last ╔═╗\n"
            "\n");
}

TEST(SaveText, Cp437) {
  EXPECT_EQ(save_text(header_of("Main Board", "Caf\x82 \x03" "1news"), span_of(kBody), false),
            "Sub: Main Board\nTitle: Caf\x82 news\nFrom: Jos\x82\nDate: 12/31/91 09:00\n\n"
            "Line one\nCentred\n\nLast \xC9\xCD\xBB\n\n");
}

// The texts of one message after another in the same MessageTexts: each
// as message_text_of gives it, nothing left of the one before.
TEST(MessageTexts, NothingLeftOfTheMessageBefore) {
  struct Case {
    msg_header header;
    std::string body;
  };
  const std::vector<Case> cases = {
      {header_of("A long sub name here", "A long title \x03" "1with a code"), kBody},
      {header_of("S", "T"), "N\r\nD\r\nx"},
      {header_of("", ""), ""},
      {header_of("Caf\x82", "\xC9\xCD\xBB"), "Jos\x82\r\n"},
      {header_of("Main Board", "Welcome"), "The Sysop\r\n12/31/91 09:00\r\n\r\nHello"},
  };
  for (const bool utf8 : {true, false}) {
    MessageTexts texts;
    for (const Case& c : cases) {
      const message_text& got = texts.of(c.header, span_of(c.body), utf8);
      const message_text want = message_text_of(c.header, span_of(c.body), utf8);
      EXPECT_EQ(format_text(got), format_text(want)) << c.body;
      EXPECT_EQ(got.text, want.text) << c.body;
    }
  }
}

TEST(SaveText, EndsAndEmptyText) {
  message_text m{"S", "T", "F", "D", "ends\n"};
  EXPECT_EQ(format_text(m), "Sub: S\nTitle: T\nFrom: F\nDate: D\n\nends\n\n");
  m.text.clear();
  EXPECT_EQ(format_text(m), "Sub: S\nTitle: T\nFrom: F\nDate: D\n\n\n");
}

TEST(TextExport, MessagesOneBlankLineApart) {
  const std::vector<message_text> ms = {{"S", "One", "A", "D1", "first"},
                                        {"S", "Two", "B", "D2", "second\n"}};
  std::string out = "before\n";
  for (const message_text& m : ms) append_format_text(out, m);
  EXPECT_EQ(out,
            "before\n"
            "Sub: S\nTitle: One\nFrom: A\nDate: D1\n\nfirst\n\n"
            "Sub: S\nTitle: Two\nFrom: B\nDate: D2\n\nsecond\n\n");
}

}  // namespace
