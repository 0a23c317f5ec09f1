// The reader screen: header box, hint line, message window, the keys, and the
// overlays (console view, help box, command interpreter) that put it back.
#include "reader/reader_screen.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <optional>

#include "platform/pc/console.hpp"
#include "platform/pc/keyboard.hpp"
#include "platform/pc/mouse.hpp"
#include "platform/pc/video.hpp"
#include "reader/body.hpp"
#include "reader/escapes.hpp"
#include "reader/format/body_markup.hpp"
#include "reader/message_file.hpp"
#include "reader/reader_state.hpp"
#include "support/reader_fixture.hpp"
#include "wnlib/wnlib.hpp"

using namespace testing_pc;
namespace kb = pc::keyboard;

namespace {

// These are the double-line box characters of the PC's code page 437: four corners, the horizontal
// and the vertical. They are unsigned bytes so that they compare equal to what char_at() reads
// from video memory.
constexpr std::uint8_t kTL = 0xC9, kTR = 0xBB, kBL = 0xC8, kBR = 0xBC, kH = 0xCD, kV = 0xBA;

// Two messages in one sub, so the reader numbers them 1/2 and 2/2. The from and date values become
// the first two lines of the body, and the lines that start with a bar are the text after them.
const char kOneMessage[] = R"(
sub Main Board
title: Hello there
from: The Sysop
date: 12/31/91 09:00
|Line three
|Line four
end
title: Second
from: Marge
date: 01/01/92 10:00
|More
end
)";

// Text line k lands on virtual row k + 1: row 1 is the date line's end.
std::string numbered_lines(int n, const char* last_extra = "") {
  // last_extra goes behind the last line's text. "\\e" puts an ESC byte there, and "\n|" opens one
  // more, empty text line, so that line n gets a line end of its own.
  std::string d = "sub S\ntitle: long\nfrom: a\ndate: b\n";
  for (int i = 1; i <= n; ++i) d += "|Line " + std::to_string(i) + (i == n ? last_extra : "") + "\n";
  return d + "end\n";
}

// A test first queues keys and checks in script(), then calls view() or loop(), which uses them
// up. The checks have to run as script steps, because the window exists only while the reader
// waits for a key.
class ReaderScreenTest : public ReaderTest {
 protected:
  // Opens the message file made from a description and reads its first message.
  void load(std::string_view description) {
    // The parts are moved into members because view() reads them later, and a second load() in the
    // same test simply replaces them.
    FirstMessage m = first_message(description);
    ASSERT_TRUE(m.file);
    file_ = std::move(m.file);
    h_ = m.header;
    body_ = std::move(m.body);
  }
  // Runs one message until a queued key makes view_message() return a command, and gives that
  // command back. Steps that were not reached are dropped here, so that the next view() of a
  // looping test starts with an empty script.
  int view() {
    const int code = view_message(*file_, h_, body_, name_line_);
    script().clear();
    return code;
  }
  // The whole message loop over a description.
  void loop(std::string_view description, const char* editor = "") {
    // Unlike view(), this goes through read_message_file(), so Enter, the lists and replies really
    // lead on to other messages. Every queued step must be used: one left over means that the loop
    // ended earlier than the test expected.
    write_file("tidepost.msg", messages(description));
    auto f = pc::File::open("tidepost.msg", pc::File::Mode::Read);
    ASSERT_TRUE(f);
    read_message_file(*f, "MAIL.rsp", editor);
    EXPECT_EQ(script().steps_left(), 0u) << "keys left over";
    script().clear();
  }
  // Looks through the library's active window, so call it only from a script step while the
  // message window is open. The window is gone once view() returns.
  static const wn_tile* pane() { return wn_table[wn_active]->tiles[0]; }

  std::optional<pc::File> file_;
  msg_header h_{};
  std::vector<std::uint8_t> body_;
  // Gets the raw bytes of the message's name line, at most kTextBuffer - 1 of them and a closing
  // NUL. Colour codes leave their mark in it, so it can differ from the name on the screen.
  char name_line_[kTextBuffer] = {};
};

// The text at (col, row) with its trailing blanks (and empty cells) cut.
std::string trimmed(int col, int row, int len) {
  // Keep len short of the right border when reading inside a box. A border character at the end
  // would stop the cutting and leave all the blanks before it.
  std::string t = text_at(col, row, len);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
  return t;
}

// All the positions are checked inside one script step, while the reader waits with the header
// drawn. The Esc after it ends the view.
TEST_F(ReaderScreenTest, HeaderBox) {
  load(kOneMessage);
  script()
      .then([&] {
        // The box: blue on black over rows 0 to 5, the full width.
        EXPECT_EQ(char_at(0, 0), kTL);
        EXPECT_EQ(char_at(79, 0), kTR);
        EXPECT_EQ(char_at(0, 5), kBL);
        EXPECT_EQ(char_at(79, 5), kBR);
        for (int row = 1; row <= 4; ++row) {
          EXPECT_EQ(char_at(0, row), kV) << row;
          EXPECT_EQ(char_at(79, row), kV) << row;
          EXPECT_EQ(attr_at(0, row), 0x01) << row;
          EXPECT_EQ(attr_at(79, row), 0x01) << row;
        }
        // Top caption: 37 characters with a blank at each end, centred.
        ASSERT_EQ(std::strlen(kReaderCaption), 37u);
        EXPECT_EQ(kReaderCaption[0], ' ');
        EXPECT_EQ(kReaderCaption[36], ' ');
        EXPECT_NE(std::string(kReaderCaption).find("3.0"), std::string::npos);
        // 80 - 37 leaves 43 border columns, an odd number, and the extra one goes to the left:
        // columns 0 to 21, the caption in 22 to 58, then 59 to 79.
        EXPECT_EQ(text_at(22, 0, 37), kReaderCaption);
        EXPECT_TRUE(attrs_are(22, 0, 37, 0x1F));
        EXPECT_EQ(text_at(1, 0, 21), std::string(21, static_cast<char>(kH)));
        EXPECT_TRUE(attrs_are(0, 0, 22, 0x01));
        EXPECT_EQ(char_at(59, 0), kH);
        EXPECT_TRUE(attrs_are(59, 0, 21, 0x01));
        // Bottom caption in red on black.
        EXPECT_EQ(text_at(31, 5, 18), " Press H For HELP ");
        EXPECT_TRUE(attrs_are(31, 5, 18, 0x04));
        EXPECT_EQ(char_at(30, 5), kH);
        EXPECT_EQ(attr_at(30, 5), 0x01);
        EXPECT_EQ(attr_at(49, 5), 0x01);
        // The four lines from column 2 in their colours.
        EXPECT_EQ(trimmed(0, 1, 79), std::string(1, static_cast<char>(kV)) + " Sub Name: Main Board");
        EXPECT_EQ(trimmed(2, 1, 77), "Sub Name: Main Board");
        EXPECT_TRUE(attrs_are(2, 1, 20, 0x02));
        EXPECT_EQ(trimmed(2, 2, 77), "1/2: Hello there");
        EXPECT_TRUE(attrs_are(2, 2, 16, 0x03));  // cyan
        EXPECT_EQ(trimmed(2, 3, 77), "Name : The Sysop");
        EXPECT_TRUE(attrs_are(2, 3, 16, 0x04));
        EXPECT_EQ(trimmed(2, 4, 77), "Date : 12/31/91 09:00");
        EXPECT_TRUE(attrs_are(2, 4, 21, 0x05));
        EXPECT_EQ(char_at(1, 1), ' ');
      })
      .key(kb::kEsc);
  EXPECT_EQ(view(), CMD_QUIT);
  EXPECT_STREQ(name_line_, "The Sysop");
}

TEST_F(ReaderScreenTest, PersonalMailShowsTitleInPlaceOfTheNumbers) {
  load("personal\ntitle: Private note\nfrom: Pal\ndate: d\n|x\nend\n");
  std::string shown;
  // The title is copied while the reader waits, since the screen may be read only through script
  // steps. Personal mail must show neither a sub name nor a "1/1" in front of the title.
  script().then([&] { shown = header_title(); }).key(kb::kEsc);
  view();
  EXPECT_EQ(shown, "Title: Private note");
}

TEST_F(ReaderScreenTest, ColourCodesInTheTitleAndTheNameLine) {
  // The byte after a colour digit is printed as it is, even a second code.
  load("sub S\ntitle: Hi\\c5\\c1X\nfrom: Jo\\c5hn\ndate: d\n|x\nend\n");
  std::string title, name;
  std::uint8_t before_code = 0, after_code = 0, name_attr = 0;
  script()
      .then([&] {
        title = header_title();
        before_code = attr_at(2, 2);
        // "1/1: Hi" fills columns 2 to 8, so column 9 holds the first character after the first
        // colour code. In the name line "Name : Jo" ends at column 10 in the same way, which makes
        // 11 the column of the 'h'.
        after_code = attr_at(9, 2);
        name = trimmed(2, 3, 77);
        name_attr = attr_at(11, 3);
      })
      .key(kb::kEsc);
  view();
  // The first code takes its digit 5, and the next byte, 0x03, is printed raw, so the 1 behind it
  // is plain text too. The literal is split because "\x031" would be read as one longer hex
  // escape.
  EXPECT_EQ(title, "1/1: Hi\x03" "1X");
  EXPECT_EQ(before_code, 0x03);
  EXPECT_EQ(after_code, 0x02);  // reset, then green
  EXPECT_EQ(name, "Name : John");
  EXPECT_EQ(name_attr, 0x02);
  // The stored name holds the code's byte where the shown one has the 'h'.
  EXPECT_STREQ(name_line_, "Jo\x03n");
}

// The bytes a name or date line prints, a byte at a time: each byte up to the
// line's end (a CR, or the byte before a LF), a colour code as its escapes
// and the byte after its digit as it is; `kept` gets the first 79 looked at.
std::string line_as_printed(std::span<const std::uint8_t> bytes, std::int64_t& pos,
                            std::string& kept) {
  const BodyBytes body{bytes};
  std::string out;
  // Leaves pos on the line's end, not behind it; the caller steps over the end. A pos already past
  // the body gives an empty line.
  while (pos >= 0 && pos < body.size() && !body.line_end(pos)) {
    const std::uint8_t c = body.at(pos);
    // Only c is kept. After a colour code, the digit and the byte behind it are never looked at as
    // c, so "Jo", 0x03, "5hn" is kept as "Jo", 0x03, "n" though the console shows "John".
    if (kept.size() < kTextBuffer - 1) kept += static_cast<char>(c);
    if (c == markup::kColour) {
      const char code[3] = {static_cast<char>(c), body.colour_digit(pos), '\0'};
      // The expected escapes come from print_colour_code() itself, caught by the tap. There is one
      // tap, so the caller must have taken its own away before it calls this function.
      pc::console::set_tap(&out);
      print_colour_code(code, 0);
      pc::console::set_tap(nullptr);
      pos += 2;
    }
    // After a colour code, pos now stands on the byte behind the digit; otherwise it is still on
    // c. The check matters when the code is the body's last byte, as in "x\x03", where pos has
    // gone past the end and nothing more is printed.
    if (body.byte(pos) >= 0) out += static_cast<char>(body.byte(pos));
    ++pos;
  }
  return out;
}

// Compares what show_message_header() sends to the console with a plain byte-at-a-time reading of
// the same body, so the header may print in larger pieces as long as the bytes come out the same.
TEST_F(ReaderScreenTest, NameAndDateLinesReachTheConsoleAsTheirBytesDoOneByOne) {
  // Longer than the 79 bytes that the name buffer can hold: all 200 must reach the console, while
  // the kept name stops at 79.
  const std::string long_line(200, 'x');
  const std::vector<std::string> bodies = {
      "Jo\x03" "5hn\r\nd\r\n|x",
      long_line + "\r\n" + long_line + "\r\n",
      "ab\ncd\r\nef\r\n",
      "no line end at all",
      "x\x03",
      "a\tb\x1b[31mc\r\nd\x1b[2Je\r\n",
      "\x03" "1\x03" "2z\r\n\x03" "9\r\r\n",
      "\n\nname\r\n",
      "\r\n\r\n",
  };
  for (const std::string& text : bodies) {
    SCOPED_TRACE(testing::PrintToString(text));
    const std::vector<std::uint8_t> body(text.begin(), text.end());
    msg_header h{};
    std::strcpy(h.title, "T");
    std::strcpy(h.sub_name, "S");
    h.msg_number = h.msg_count = 1;
    std::string tap;
    char name[kTextBuffer] = {};
    pc::console::set_tap(&tap);
    show_message_header(h, body, name);
    pc::console::set_tap(nullptr);

    std::int64_t pos = 0;
    std::string kept, unused;
    const std::string name_bytes = line_as_printed(body, pos, kept);
    // Steps over the two bytes of a line end. With a bare LF these are the byte before it and the
    // LF: in "ab\ncd" the first line stops at the 'b', prints only "a", and the next one starts at
    // the 'c'.
    pos += 2;
    const std::string date_bytes = line_as_printed(body, pos, unused);
    const std::size_t at_name = tap.find("Name : ");
    ASSERT_NE(at_name, std::string::npos);
    // The 8 is the seven characters of "Name : " and the closing line feed, so an extra byte
    // between the name and its line end fails the test.
    EXPECT_EQ(tap.substr(at_name, 8 + name_bytes.size()), "Name : " + name_bytes + "\n");
    // The search starts behind the whole name line, so text within the name cannot be taken for
    // the date's label.
    const std::size_t at_date = tap.find("Date : ", at_name + 8 + name_bytes.size());
    ASSERT_NE(at_date, std::string::npos);
    EXPECT_EQ(tap.substr(at_date, 8 + date_bytes.size()), "Date : " + date_bytes + "\n");
    EXPECT_EQ(std::string(name), kept);
  }
}

// Row 24 as a label: its text and whether all of it has one attribute.
std::string hint_state() {
  const std::string keys =
      "          Use Arrow Keys To Scroll ,  <PgUp> , <PgDn> , <Home> , <End>          ";
  const std::string extracting =
      "                            Extracting Message To Window                        ";
  const std::string row = row_text(24);
  // The texts are all 80 columns wide and must match together with their colour. A row with the
  // right text in a wrong colour falls through to "other", which then shows the row in the failure
  // message.
  if (row == extracting && attrs_are(0, 24, 80, 0x21)) return "extracting";
  if (row == keys && attrs_are(0, 24, 80, 0x1F)) return "keys";
  if (row == std::string(80, ' ')) return "blank";
  return "other: " + row;
}

TEST_F(ReaderScreenTest, HintLineWhileRenderingAndAfterwards) {
  // With no memory for the window, the library reports every call on the
  // screen and waits: the hint line can be seen while the body is written.
  load(kOneMessage);
  // With zero allocations allowed the window gets no memory, and this is what makes the library
  // stop and wait during the drawing.
  wn_failalloc_after(0);
  std::vector<std::string> states;
  // Forty rounds of look and Enter are meant as more than enough: Enter answers each of the
  // library's waits, and the first one that the reader itself gets returns CMD_NEXT. view() drops
  // the rest. Only changes of state are stored, so the number of waits doesn't matter.
  for (int i = 0; i < 40; ++i) {
    script().then([&] {
      const std::string s = hint_state();
      if (states.empty() || states.back() != s) states.push_back(s);
    });
    script().key(kb::kEnter);
  }
  EXPECT_EQ(view(), CMD_NEXT);
  wn_failalloc_after(-1);
  EXPECT_EQ(states, (std::vector<std::string>{"blank", "extracting", "keys"}));
}

TEST_F(ReaderScreenTest, HintLineIsEightyCharactersOfEightyOne) {
  load(kOneMessage);
  // Video memory goes on past the screen's last cell: the 81st character
  // must not land there.
  const auto memory = pc::video::segment(pc::video::kColourSegment);
  // A cell is a character byte and an attribute byte, so 80 * 25 * 2 = 4000 is the offset of the
  // first byte behind the screen. Known values go there first and must still be there after the
  // view.
  memory[4000] = 'Z';
  memory[4001] = 0x5A;
  std::string state;
  std::uint8_t last = 0;
  script()
      .then([&] {
        state = hint_state();
        last = char_at(79, 24);
      })
      .key(kb::kEsc);
  view();
  EXPECT_EQ(state, "keys");
  EXPECT_EQ(last, ' ');
  EXPECT_EQ(memory[4000], 'Z');
  EXPECT_EQ(memory[4001], 0x5A);
}

// The frame covers rows 6 to 23, between the header box and the hint line, which leaves 78 columns
// and 16 rows inside. The virtual screen is 80 columns wide, so the view can move two columns to
// the right.
TEST_F(ReaderScreenTest, MessageWindowFrameAndText) {
  load(kOneMessage);
  script()
      .then([&] {
        EXPECT_EQ(char_at(0, 6), kTL);
        EXPECT_EQ(char_at(79, 6), kTR);
        EXPECT_EQ(char_at(0, 23), kBL);
        EXPECT_EQ(char_at(79, 23), kBR);
        EXPECT_EQ(char_at(40, 6), kH);
        EXPECT_EQ(char_at(40, 23), kH);
        for (int row = 7; row <= 22; ++row) EXPECT_EQ(char_at(0, row), kV) << row;
        EXPECT_EQ(attr_at(0, 6), 0x01);
        EXPECT_EQ(attr_at(0, 15), 0x01);
        // The date line's end gives an empty first row; line 3 follows.
        EXPECT_EQ(trimmed(1, 7, 78), "");
        EXPECT_EQ(trimmed(1, 8, 78), "Line three");
        EXPECT_TRUE(attrs_are(1, 8, 10, 0x0F));
        EXPECT_EQ(trimmed(1, 9, 78), "Line four");
        const wn_record* w = wn_table[wn_active];
        EXPECT_EQ(w->x, 1);
        EXPECT_EQ(w->y, 7);
        EXPECT_EQ(w->width, 78);
        EXPECT_EQ(w->tiles[0]->height, 16);
        EXPECT_EQ(w->tiles[0]->vscols, 80);
      })
      .key(kb::kEsc);
  // The library counts its allocations. The same count before and after the view means that
  // whatever the window took was given back.
  const int allocs = wn_allocs;
  view();
  EXPECT_EQ(wn_allocs, allocs) << "the window is deleted";
}

TEST_F(ReaderScreenTest, WindowRowsFollowTheBody) {
  // rows is the expected height of the virtual screen: 16, the pane's own height, for a short
  // body, and 400 as soon as there is an ESC byte, however short the text. A 0 asks for the result
  // of count_body_lines().
  struct Case {
    const char* what;
    std::string description;
    int rows;
  } cases[] = {
      {"three lines", "sub S\ntitle: t\nfrom: a\ndate: b\n|one\nend\n", 16},
      {"an ESC byte", "sub S\ntitle: t\nfrom: a\ndate: b\n|\\e[1mart\nend\n", 400},
      {"forty lines", numbered_lines(40), 0},
  };
  for (const Case& c : cases) {
    load(c.description);
    const int expected =
        c.rows ? c.rows : count_body_lines(static_cast<std::uint32_t>(body_.size()), body_);
    int vsrows = 0;
    script().then([&] { vsrows = pane()->vsrows; }).key(kb::kEsc);
    view();
    EXPECT_EQ(vsrows, expected) << c.what;
    EXPECT_GE(vsrows, 16) << c.what;
  }
  // body_ still holds the last case, the forty lines. This makes sure that its expected height
  // came from the text and not from the minimum of 16.
  EXPECT_GT(count_body_lines(static_cast<std::uint32_t>(body_.size()), body_), 40);
}

// row and col are the pane's viewrow and viewcol, which count from 1. The top text is kept as
// well, so that a test sees whether the picture has moved along with the numbers.
struct View {
  int row, col;
  std::string top;  // the pane's first row on the screen
  bool operator==(const View&) const = default;
};
// Lets GoogleTest print the views in a failure message as readable text instead of raw bytes.
std::ostream& operator<<(std::ostream& o, const View& v) {
  return o << "(" << v.row << "," << v.col << " '" << v.top << "')";
}

TEST_F(ReaderScreenTest, KeysMoveTheView) {
  // The ESC in the last line gives 400 rows, so End can reach the row line_count.
  load(numbered_lines(40, "\\e"));
  std::vector<View> seen;
  auto look = [&] {
    seen.push_back({pane()->viewrow, pane()->viewcol, trimmed(1, 7, 10)});
  };
  for (std::uint16_t k : {kb::kPgDn, kb::kPgDn, kb::kHome, kb::kEnd, kb::kHome, kb::kDown,
                          kb::kDown, kb::kUp, kb::kRight, kb::kRight, kb::kRight, kb::kLeft,
                          kb::kHome, kb::kUp, kb::kPgUp}) {
    // The look comes before the key, so the first entry is the untouched view and each later one
    // shows what the key before it did. 15 keys and the last look give 16 entries.
    script().then(look).key(k);
  }
  script().then(look).key(kb::kEsc);
  EXPECT_EQ(view(), CMD_QUIT);
  // PgDn moves 15 rows in a pane of 16, so one row stays in sight: 1, 16, 31. Right stops at
  // column 80 - 78 + 1 = 3. Home goes back to the first column as well as the first row, and Up
  // and PgUp at the top change nothing.
  const std::vector<View> expected = {
      {1, 1, ""},         {16, 1, "Line 15"}, {31, 1, "Line 30"}, {1, 1, ""},
      {40, 1, "Line 39"},  // End: the row of the last line feed written
      {1, 1, ""},         {2, 1, "Line 1"},   {3, 1, "Line 2"},   {2, 1, "Line 1"},
      {2, 2, "ine 1"},    {2, 3, "ne 1"},     {2, 3, "ne 1"},     // 80 columns in 78
      {2, 2, "ine 1"},    {1, 1, ""},         {1, 1, ""},         {1, 1, ""},
  };
  EXPECT_EQ(seen, expected);
}

TEST_F(ReaderScreenTest, PgDnAndEndStayInsideAShortVirtualScreen) {
  load(numbered_lines(40));
  std::vector<int> rows;
  auto look = [&] { rows.push_back(pane()->viewrow); };
  // The highest top row that still fills the pane of 16, since rows last_top to last_top + 15 end
  // on the virtual screen's last row. A count of 42, for instance, would give 27, so the second
  // PgDn from row 16 must stop there and not at 31.
  const int last_top = count_body_lines(static_cast<std::uint32_t>(body_.size()), body_) - 15;
  script().key(kb::kPgDn).then(look).key(kb::kPgDn).then(look).key(kb::kPgDn).then(look);
  script().key(kb::kHome).key(kb::kEnd).then(look).key(kb::kEsc);
  view();
  EXPECT_EQ(rows, (std::vector<int>{16, last_top, last_top, last_top}));
}

TEST_F(ReaderScreenTest, EndShowsTheLastLineAboveOneEmptyRowAtMost) {
  struct Case {
    const char* what;
    std::string description;
    std::string bottom_two[2];  // the pane's last two rows after End
  } cases[] = {
      // 28 lines each ended by CR LF: 30 line feeds with the name and date lines.
      {"a body ending with its line end", numbered_lines(28, "\n|"), {"Line 28", ""}},
      {"a body without a last line end", numbered_lines(28), {"Line 27", "Line 28"}},
  };
  for (const Case& c : cases) {
    load(c.description);
    std::string seen[2];
    // The pane covers screen rows 7 to 22, so 21 and 22 are its last two.
    script().key(kb::kEnd).then([&] {
      seen[0] = trimmed(1, 21, 78);
      seen[1] = trimmed(1, 22, 78);
    }).key(kb::kEsc);
    view();
    EXPECT_EQ(seen[0], c.bottom_two[0]) << c.what;
    EXPECT_EQ(seen[1], c.bottom_two[1]) << c.what;
  }
}

// Sub A has two messages and sub B one, so a choice in the sub list and one in the title list lead
// to different headers. a2 and b1 have no text at all, only their name and date lines.
const char kTwoSubs[] = R"(
sub A
title: a1
from: x
date: d
|text of a1
end
title: a2
from: x
date: d
end
sub B
title: b1
from: y
date: d
end
)";

TEST_F(ReaderScreenTest, ListsLeftWithEscComeBackToTheSameMessage) {
  struct Case {
    const char* what;
    std::vector<std::uint16_t> keys;  // the keys after the first message
    std::vector<std::string> shown;   // titles at each reader wait
  } cases[] = {
      {"F1, ESC, Enter", {kb::kF1, kb::kEsc, kb::kEnter}, {"1/2: a1", "1/2: a1", "2/2: a2"}},
      {"F2, q, Enter", {kb::kF2, kb::kLowerQ, kb::kEnter}, {"1/2: a1", "1/2: a1", "2/2: a2"}},
      {"on the last of a sub, F2, ESC, Enter", {kb::kEnter, kb::kF2, kb::kEsc, kb::kEnter},
       {"1/2: a1", "2/2: a2", "2/2: a2", "1/1: b1"}},
      {"F1 and a choice", {kb::kF1, kb::kDown, kb::kEnter}, {"1/2: a1", "1/1: b1"}},
      {"F2 and a choice", {kb::kF2, kb::kDown, kb::kEnter}, {"1/2: a1", "2/2: a2"}},
  };
  for (const Case& c : cases) {
    std::vector<std::string> shown;
    std::string first_screen;
    bool same_screen = true;
    // Stores the title at each reader wait. The first screen is the model, and whenever "1/2: a1"
    // is shown again the whole screen must match it byte for byte, attributes included.
    auto at_reader = [&] {
      shown.push_back(header_title());
      if (first_screen.empty()) first_screen = screen_bytes();
      else if (shown.back() == "1/2: a1") same_screen = same_screen && screen_bytes() == first_screen;
    };
    script().then(at_reader);
    // Tells apart the waits of a list from those of the reader, because at_reader must run only
    // with a header on the screen. For F1, Down, Enter nothing is queued after F1 or Down; Enter
    // closes the list and the look after it sees "1/1: b1".
    bool in_list = false;
    for (std::uint16_t k : c.keys) {
      script().key(k);
      if (k == kb::kF1 || k == kb::kF2) in_list = true;
      else if (in_list && (k == kb::kEsc || k == kb::kLowerQ || k == kb::kEnter)) in_list = false;
      if (!in_list) script().then(at_reader);
    }
    script().key(kb::kEsc);
    loop(kTwoSubs);
    EXPECT_EQ(shown, c.shown) << c.what;
    EXPECT_TRUE(same_screen) << c.what << ": the reader screen is back as it was";
  }
}

TEST_F(ReaderScreenTest, ConsoleViewFromTheDateLinesEnd) {
  load("sub S\ntitle: t\nfrom: Pixel\ndate: 01/04/92\n|Third line\n|\\c5Green\nend\n");
  std::string before, out, row0, row1;
  bool green = false;
  script().then([&] {
    before = screen_bytes();
    // The tap is set after the header and window are drawn and taken away in the next step, so it
    // holds just the console view's output and not the drawing of the screen afterwards.
    pc::console::set_tap(&out);
  });
  script().key(kb::kLowerV);
  script().then([&] {
    pc::console::set_tap(nullptr);
    row0 = trimmed(0, 0, 80);
    row1 = trimmed(0, 1, 80);
    // The test asks only that "Green" is near the third line in the right colour, and leaves its
    // exact row and column open.
    for (int r = 2; r < 4; ++r) {
      const std::size_t at = row_text(r).find("Green");
      if (at != std::string::npos) green = attr_at(static_cast<int>(at), r) == 0x02;
    }
  });
  script().key(kb::kLowerX);  // any key
  std::string after;
  script().then([&] { after = screen_bytes(); }).key(kb::kEsc);
  EXPECT_EQ(view(), CMD_QUIT);
  // The view starts at the date line's end, so the name and date are missing and the output begins
  // with a reset and a line feed. That line feed is why screen row 0 stays empty and "Third line"
  // is on row 1.
  EXPECT_EQ(out, "\x1b[0m\nThird line\x1b[0m\n\x1b[0m\x1b[32mGreen");
  EXPECT_EQ(row0, "");
  EXPECT_EQ(row1, "Third line");
  EXPECT_TRUE(green);
  EXPECT_EQ(after, before) << "the reader screen comes back unchanged";
}

// A help box over the reader screen `before`: its frame, its captions (the
// top one at caption_col), the 14 lines, and nothing changed outside it.
void expect_help_box(const char* caption, int caption_col, const char* const (&lines)[14],
                     const std::string& before) {
  EXPECT_EQ(char_at(17, 7), kTL);
  EXPECT_EQ(char_at(60, 7), kTR);
  EXPECT_EQ(char_at(17, 22), kBL);
  EXPECT_EQ(char_at(60, 22), kBR);
  EXPECT_EQ(char_at(17, 15), kV);
  EXPECT_EQ(char_at(60, 15), kV);
  EXPECT_EQ(attr_at(17, 7), 0x1F);
  EXPECT_EQ(attr_at(60, 22), 0x1F);
  // Captions are centred in the box's 44 columns, with a half rounded up. 15 characters start at
  // 17 + 14.5, so at column 32; 26 characters start at 17 + 9 = 26.
  const int len = static_cast<int>(std::strlen(caption));
  EXPECT_EQ(text_at(caption_col, 7, len), caption);
  EXPECT_TRUE(attrs_are(caption_col, 7, len, 0x1B));
  EXPECT_EQ(text_at(30, 22, 19), " ANY KEY TO RETURN ");
  EXPECT_TRUE(attrs_are(30, 22, 19, 0x1B));
  for (int i = 0; i < 14; ++i) {
    std::string line = lines[i];
    // Inside the frame there are 42 columns, 18 to 59. Filling up with blanks makes the comparison
    // cover the rest of the row too, so nothing of the message below may show through.
    line.resize(42, ' ');
    EXPECT_EQ(text_at(18, 8 + i, 42), line) << "row " << 8 + i;
    EXPECT_TRUE(attrs_are(18, 8 + i, 42, 0x1F)) << "row " << 8 + i;
  }
  // Outside the box nothing changed.
  EXPECT_EQ(screen_bytes().substr(0, 7 * 160), before.substr(0, 7 * 160));
  // The screen bytes are plain chars, and border characters lie above 0x7F. Without the cast they
  // could turn negative and never equal what char_at() returns. Each cell takes two bytes, hence
  // the factor 2.
  EXPECT_EQ(char_at(16, 10), static_cast<std::uint8_t>(before[(10 * 80 + 16) * 2]));
  EXPECT_EQ(char_at(61, 10), static_cast<std::uint8_t>(before[(10 * 80 + 61) * 2]));
  EXPECT_EQ(screen_bytes().substr(23 * 160), before.substr(23 * 160));
}

TEST_F(ReaderScreenTest, HelpBoxAndBack) {
  const char* const lines[14] = {
      "",
      " (D)OS Shell",
      " (Q)uit To Main Menu",
      " (A)uto Answer to Key Post",
      " ALT+A  Answer to Key Post w/ Old Message ",
      " (V)iew ANSI Post Mode",
      " F1 = Available Subs",
      " F2 = Message Titles",
      " F3 = to Go Back 1 Post",
      " PLUS(+) / MINUS(-) For Forward/Back",
      " SPACEBAR to Skip to Next Conference",
      " ENTER Key For Next Message",
      " ARROW Keys to Scroll POST Window",
      "",
  };
  load(kOneMessage);
  std::string before, after;
  script().then([&] { before = screen_bytes(); }).key(kb::kLowerH);
  script().then([&] { expect_help_box(" Quillpak HELP ", 32, lines, before); });
  script().key(kb::kSpace);  // any key: it is dropped, not a command
  script().then([&] { after = screen_bytes(); }).key(kb::kEnter);
  // Space by itself would skip the sub. CMD_NEXT shows that the help box used it up and that the
  // Enter was the reader's next command.
  EXPECT_EQ(view(), CMD_NEXT) << "the reader waited for the next command";
  EXPECT_EQ(after, before);
}

TEST_F(ReaderScreenTest, HWhileTheHelpShowsTheKeysAddedSince) {
  const char* const lines[14] = {
      "",
      " / = Search Titles, Names and Messages",
      " n = Search Again, SHIFT+N = Backward",
      " (S)ave Message to a Text File",
      " (R)eplies Written: List, Edit, Delete",
      " PLUS(+) / MINUS(-) of Main Keyboard Too",
      " MOUSE WHEEL to Scroll POST Window",
      " CTRL+Z to Suspend, fg to Return",
      "",
      " From the Command Line:",
      "  quillpak PACKET        Read One Packet",
      "  quillpak --export=mbox PACKET",
      "  quillpak --help        All the Options",
      "",
  };
  load(kOneMessage);
  // Both forms of H must turn the page. One load() serves both rounds, since view() leaves the
  // message in the fixture's members.
  for (std::uint16_t second_h : {kb::kUpperH, kb::kLowerH}) {
    std::string before, first_box, after;
    script().then([&] { before = screen_bytes(); }).key(kb::kLowerH);
    script().then([&] { first_box = screen_bytes(); }).key(second_h);
    script().then([&] { expect_help_box(" Quillpak HELP: MORE KEYS ", 26, lines, before); });
    script().key(kb::kUpperH);  // any key closes it, H too
    script().then([&] { after = screen_bytes(); }).key(kb::kEsc);
    EXPECT_EQ(view(), CMD_QUIT) << "the reader waited for the next command";
    EXPECT_EQ(after, before);
    // Makes sure that the first H really opened a box; without this the test could pass with the
    // pages out of step.
    EXPECT_NE(first_box, before);
  }
}

// setenv() changes the whole test process, so each test here puts the variables back as it found
// them, whether it passed or not.
class CommandInterpreterTest : public ReaderScreenTest {
 protected:
  void SetUp() override {
    ReaderScreenTest::SetUp();
    for (const char* name : {"COMSPEC", "PROMPT", "PS1"}) {
      const char* v = std::getenv(name);
      // An unset variable is stored as nullopt, since it must be unset again afterwards and not
      // become an empty one.
      saved_.push_back(v ? std::optional<std::string>(v) : std::nullopt);
    }
  }
  void TearDown() override {
    // Must name the same variables in the same order as SetUp(), because saved_ is matched to them
    // by index alone.
    const char* names[] = {"COMSPEC", "PROMPT", "PS1"};
    for (std::size_t i = 0; i < saved_.size(); ++i) {
      if (saved_[i]) setenv(names[i], saved_[i]->c_str(), 1);
      else unsetenv(names[i]);
    }
    ReaderScreenTest::TearDown();
  }
  std::vector<std::optional<std::string>> saved_;
};

TEST_F(CommandInterpreterTest, ShellRunsAndTheScreenComesBack) {
  // The interpreter notes how it was started and what prompt it was given.
  const std::string shell = (dir() / "shell.sh").string();
  // The values are printed as data, so the prompt's "$p$g" and "${PWD}" reach shell.out
  // unexpanded. The script then ends at once, which brings the reader back without any key.
  write_file(shell, "#!/bin/sh\nprintf '%s\\n%s\\n%s\\n' \"$0\" \"$PROMPT\" \"$PS1\" > shell.out\n");
  chmod(shell.c_str(), 0755);
  setenv("COMSPEC", shell.c_str(), 1);
  load(kOneMessage);
  std::string before, after, out;
  int children = 0;
  script().then([&] {
    before = screen_bytes();
    // The count may already include earlier children, so only the difference across the D key is
    // compared.
    children = script().children();
    pc::console::set_tap(&out);
  });
  script().key(kb::kLowerD);
  script().then([&] {
    pc::console::set_tap(nullptr);
    after = screen_bytes();
    children = script().children() - children;
  });
  script().key(kb::kEnter);
  EXPECT_EQ(view(), CMD_NEXT) << "back in the reader, which waited for a command";
  EXPECT_EQ(after, before);
  EXPECT_EQ(children, 1);
  // A POSIX shell gets the same prompt: the directory, then ">".
  EXPECT_EQ(read_file("shell.out"), shell + "\nQuillpak=> $p$g\nQuillpak=> ${PWD}>\n");
  EXPECT_NE(out.find("Type EXIT<- to Return to Quillpak\n"), std::string::npos) << out;
}

// The program exits at once and prints nothing. The look right after the D also shows that coming
// back from a shell that ran needs no further key.
TEST_F(CommandInterpreterTest, AHarmlessCommand) {
  setenv("COMSPEC", "/bin/true", 1);
  load(kOneMessage);
  std::string before, after;
  script().then([&] { before = screen_bytes(); }).key(kb::kUpperD);
  script().then([&] { after = screen_bytes(); }).key(kb::kEsc);
  EXPECT_EQ(view(), CMD_QUIT);
  EXPECT_EQ(after, before);
}

TEST_F(CommandInterpreterTest, AShellThatCannotRunIsNamedInANotice) {
  write_file("not-executable", "echo hi\n");
  // Takes away the execute bits, so the file is there but can't be started. This, like starting a
  // directory, is reported as "Permission denied", in contrast to the two names that don't exist.
  chmod("not-executable", 0644);
  std::filesystem::create_directory("a-directory");
  struct Case {
    std::string comspec;
    const char* reason;
  } cases[] = {
      {"./no-such-shell", "No such file or directory"},
      {"./not-executable", "Permission denied"},
      {"./a-directory", "Permission denied"},
      {"no-such-shell-on-the-path", "No such file or directory"},
  };
  for (const Case& c : cases) {
    setenv("COMSPEC", c.comspec.c_str(), 1);
    load(kOneMessage);
    std::string before, shown, after;
    script().then([&] { before = screen_bytes(); }).key(kb::kLowerD);
    // The notice waits for a key, so Space only closes it; the Esc in the next step is the
    // reader's own.
    script().then([&] { shown = trimmed(1, 12, 78); }).key(kb::kSpace);
    script().then([&] { after = screen_bytes(); }).key(kb::kEsc);
    EXPECT_EQ(view(), CMD_QUIT) << c.comspec;
    // Drops the blanks before the notice, so the test depends on its row and text but not on its
    // starting column, which changes with the length of the shell's name.
    shown.erase(0, shown.find_first_not_of(' '));
    EXPECT_EQ(shown, "CANNOT RUN THE SHELL " + c.comspec + " (" + c.reason + ")") << c.comspec;
    EXPECT_EQ(after, before) << "the reader screen comes back: " << c.comspec;
  }
}

TEST_F(ReaderScreenTest, KeyCodes) {
  // Calls reader_command() directly with no message open. Most keys turn into a CMD_ value, while
  // the scrolling keys come back as their own key codes for the caller to act on.
  struct Case {
    std::uint16_t key;
    int code;
  } cases[] = {
      {kb::kEsc, CMD_QUIT},         {kb::kUpperQ, CMD_QUIT},       {kb::kLowerQ, CMD_QUIT},
      {kb::kEnter, CMD_NEXT},       {kb::kPadPlus, CMD_NEXT},      {kb::kUpperA, CMD_REPLY},
      {kb::kLowerA, CMD_REPLY},     {kb::kAltA, CMD_REPLY_QUOTE},  {kb::kUpperV, CMD_VIEW_ANSI},
      {kb::kLowerV, CMD_VIEW_ANSI}, {kb::kSpace, CMD_SKIP_SUB},    {kb::kF1, CMD_SUB_LIST},
      {kb::kF2, CMD_TITLE_LIST},    {kb::kF3, CMD_BACK},           {kb::kPadMinus, CMD_BACK},
      {kb::kHome, kb::kHome},       {kb::kUp, kb::kUp},            {kb::kPgUp, kb::kPgUp},
      {kb::kLeft, kb::kLeft},       {kb::kRight, kb::kRight},      {kb::kEnd, kb::kEnd},
      {kb::kDown, kb::kDown},       {kb::kPgDn, kb::kPgDn},        {kb::kAlt9, CMD_QUIT},
      {kb::kF11, CMD_QUIT},         {0xFFFF, CMD_QUIT},
      // The main keyboard's + and - as the keypad's; S saves.
      {kb::kMainPlus, CMD_NEXT},    {kb::kMainMinus, CMD_BACK},    {kb::kUpperS, CMD_SAVE},
      {kb::kLowerS, CMD_SAVE},      {kb::kSlash, CMD_SEARCH},      {kb::kLowerN, CMD_SEARCH_NEXT},
      {kb::kUpperN, CMD_SEARCH_BACK},
  };
  for (const Case& c : cases) {
    // Puts the cursor somewhere else before each key, so that the position checked below can only
    // come from this call. Rows count from 0 to 24, which makes row 25 the first one out of sight.
    pc::video::set_cursor_pos(0, 3, 3);
    script().key(c.key);
    EXPECT_EQ(reader_command(), c.code) << std::hex << c.key;
    EXPECT_EQ(script().steps_left(), 0u) << std::hex << c.key;
    const auto cur = pc::video::get_cursor(0);
    EXPECT_EQ(cur.col, 1);
    EXPECT_EQ(cur.row, 25) << "parked below the screen";
    script().clear();
  }
}

TEST_F(ReaderScreenTest, OtherKeysAreIgnored) {
  load(kOneMessage);
  std::string before;
  bool unchanged = true;
  script().then([&] { before = screen_bytes(); });
  // A letter, Tab, Backspace, F4, Ctrl-C, 0x7FFF, Shift with = and _.
  for (std::uint16_t k : std::vector<std::uint16_t>{kb::kLowerX, kb::kTab, kb::kBackspace, kb::kF4,
                                                    kb::kCtrlC, 0x7FFF, 0x0D3D, 0x0C5F}) {
    // An ignored key must neither end the view nor touch the screen. Had one ended it, its command
    // would have come back in place of the CMD_NEXT from the last Enter.
    script().key(k).then([&] { unchanged = unchanged && screen_bytes() == before; });
  }
  script().key(kb::kEnter);
  EXPECT_EQ(view(), CMD_NEXT);
  EXPECT_TRUE(unchanged);
}

TEST_F(ReaderScreenTest, PlainModeWritesNoEscapesOfItsOwn) {
  // A title with a colour code, a body with one, help and the console view.
  const char* description = "sub S\ntitle: \\c4t\nfrom: a\\c1b\ndate: d\n|x\\c6y\nend\n";
  // The second round, with plain mode off, shows that the same message and keys do write escapes;
  // without it the zero of the first round would say little. Resetting the console before each
  // round keeps their counts apart.
  for (int plain : {1, 0}) {
    reader_state.plain_mode = static_cast<std::int16_t>(plain);
    pc::console::reset();
    load(description);
    // V opens the console view and Space leaves it, H opens the help and Space closes it, then Esc
    // quits.
    script().keys({kb::kLowerV, kb::kSpace, kb::kLowerH, kb::kSpace, kb::kEsc});
    view();
    if (plain) {
      EXPECT_EQ(pc::console::escapes_written(), 0u);
    } else {
      EXPECT_GT(pc::console::escapes_written(), 10u);
    }
  }
}

// In plain mode a post's own sequence in a title reaches the console driver
// and no reset of the program's follows it: the driver's attribute goes back
// to normal at each line of the header instead, and a sequence the title
// leaves unfinished does not eat the header's next text.
TEST_F(ReaderScreenTest, PlainModeHeadersStartInTheNormalAttribute) {
  reader_state.plain_mode = 1;
  pc::console::reset();
  struct Seen {
    std::string name, date;
    std::uint8_t name_attr, date_attr, sub_attr, title_attr;
  };
  std::vector<Seen> seen;
  auto look = [&] {
    seen.push_back({trimmed(2, 3, 77), trimmed(2, 4, 77), attr_at(2, 3), attr_at(2, 4),
                    attr_at(2, 1), attr_at(2, 2)});
  };
  script().then(look).key(kb::kEnter).then(look).key(kb::kEnter).then(look).key(kb::kEsc);
  // The first title ends in a complete sequence that hides text, the second breaks off inside one,
  // and the third has none. The loop runs through all three, so what one header leaves behind
  // would show in the next.
  loop("sub S\ntitle: Hidden\\e[8m\nfrom: Pal\ndate: d1\n|x\nend\n"
       "title: Cut\\e[3\nfrom: Mo\ndate: d2\n|y\nend\n"
       "title: Last\nfrom: Jo\ndate: d3\n|z\nend\n");
  ASSERT_EQ(seen.size(), 3u);
  const std::string names[] = {"Name : Pal", "Name : Mo", "Name : Jo"};
  for (std::size_t i = 0; i < seen.size(); ++i) {
    EXPECT_EQ(seen[i].name, names[i]) << i;
    EXPECT_EQ(seen[i].date, "Date : d" + std::to_string(i + 1)) << i;
    for (std::uint8_t a : {seen[i].name_attr, seen[i].date_attr, seen[i].sub_attr}) {
      EXPECT_EQ(a, 0x07) << i;
    }
  }
  // The title line of message 2 must start in the normal attribute even though the title of
  // message 1 ended in the hidden one.
  EXPECT_EQ(seen[1].title_attr, 0x07);
  EXPECT_EQ(pc::console::escapes_written(), 2u) << "only the title's own";
}

TEST_F(ReaderScreenTest, AClickIsEnterWhileTheMouseIsInUse) {
  ms_reset();
  reader_state.mouse_in_use = 1;
  load(kOneMessage);
  // The click is the only step queued, so the CMD_NEXT can come from nothing else.
  script().click(40, 12);
  EXPECT_EQ(view(), CMD_NEXT);
  reader_state.mouse_in_use = 0;
  load(kOneMessage);
  script().click(40, 12).key(kb::kEsc);
  EXPECT_EQ(view(), CMD_QUIT) << "no mouse in use: the click is not read";
}

TEST_F(ReaderScreenTest, TheWheelScrollsThreeRowsANotchAndIsNoClick) {
  ms_reset();
  reader_state.mouse_in_use = 1;
  load(numbered_lines(40, "\\e"));
  constexpr std::uint16_t kUp = pc::mouse::kWheelUp, kDown = pc::mouse::kWheelDown;
  std::vector<int> rows;
  auto look = [&] { rows.push_back(pane()->viewrow); };
  // From row 1 a notch down gives 4, two more give 10, and one up gives 7. Five more up would be
  // 15 rows, and the view stops at row 1.
  script().mouse(40, 12, kDown).then(look);                        // one notch
  script().mouse(40, 12, kDown).mouse(40, 12, kDown).then(look);   // two more
  script().mouse(40, 12, kUp).then(look);
  for (int i = 0; i < 5; ++i) script().mouse(40, 12, kUp);         // up past the top
  script().then(look).key(kb::kEsc);
  EXPECT_EQ(view(), CMD_QUIT) << "no notch was taken for a click (Enter)";
  EXPECT_EQ(rows, (std::vector<int>{4, 10, 7, 1}));
}

TEST_F(ReaderScreenTest, ManyNotchesAtOnceScrollThreeRowsEach) {
  ms_reset();
  reader_state.mouse_in_use = 1;
  load(numbered_lines(40, "\\e"));
  // The events are posted before the view starts, so all five are already waiting at its first
  // read. The reader must neither merge them into one step nor lose the key that follows.
  for (int i = 0; i < 5; ++i) pc::mouse::event(40, 12, pc::mouse::kWheelDown);
  int row = 0;
  script().key(kb::kDown).then([&] { row = pane()->viewrow; }).key(kb::kEsc);
  EXPECT_EQ(view(), CMD_QUIT);
  EXPECT_EQ(row, 1 + 5 * 3 + 1) << "five notches, then Down";
}

TEST_F(ReaderScreenTest, ReplyFromTheReaderCarriesTheShownMessage) {
  // Stands in for the user's editor: it writes a fixed text to the file named by its first
  // argument, which the command line below fills in through %1. It is started through sh, so it
  // needs no execute bit.
  write_file("ed.sh", "printf 'Reply text\\r\\n' > \"$1\"\n");
  std::vector<std::string> shown;
  auto look = [&] { shown.push_back(header_title()); };
  script().then(look).key(kb::kEnter);
  script().then(look).key(kb::kLowerA);
  // The reply asks for a title before the editor starts. This text and its Enter answer that
  // question and are not reader commands.
  script().text("Re: Second").key(kb::kEnter);
  script().then(look).key(kb::kEsc);
  loop(kOneMessage + std::string("sub Other\ntitle: Third\nfrom: z\ndate: d\nend\n"), "sh ed.sh %1");
  // After the reply the reader goes on to the next message by itself, here into the next sub, so
  // no Enter is queued between the reply and the third look.
  EXPECT_EQ(shown, (std::vector<std::string>{"1/2: Hello there", "2/2: Second", "1/1: Third"}));
  const std::string rsp = read_file("MAIL.rsp");
  // 337 bytes of header, then the 12 bytes the editor wrote and a closing 0x1A. The size is
  // asserted first because substr() throws when its start lies behind the end.
  ASSERT_EQ(rsp.size(), 337u + 13);
  // The explicit lengths keep the NUL inside the expected text, so the end of each field is
  // checked too. The reply's own title has a CR before its NUL, while the sub, title and name of
  // the answered message have just the NUL.
  EXPECT_EQ(rsp.substr(0, 12), std::string("Re: Second\r\0", 12));
  EXPECT_EQ(rsp.substr(81, 11), std::string("Main Board\0", 11));
  EXPECT_EQ(rsp.substr(175, 7), std::string("Second\0", 7));
  EXPECT_EQ(rsp.substr(256, 6), std::string("Marge\0", 6));
  EXPECT_EQ(rsp.substr(337), "Reply text\r\n\x1a");
}

}  // namespace
