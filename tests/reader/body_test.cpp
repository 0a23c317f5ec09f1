#include "reader/body.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include "platform/pc/console.hpp"
#include "platform/pc/keyboard.hpp"
#include "reader/format/body_cursor.hpp"
#include "reader/format/body_markup.hpp"
#include "reader/reader_state.hpp"
#include "support/reader_fixture.hpp"
#include "wnlib/wnlib.hpp"

using namespace testing_pc;

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

class BodyTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    w_ = wn_createw(400, 80, 1, 7, 1, 1, 16, 80, 0, 5, nullptr, nullptr);
    wn_openw(w_);
  }
  // Virtual screen row r (from 1), trailing blanks and NULs cut.
  std::string vs_row(int r) const {
    const wn_tile* t = wn_table[w_]->tiles[0];
    std::string s;
    for (int c = 0; c < t->vscols; ++c) {
      const std::uint8_t ch = t->cells[(r - 1) * t->vscols + c].ch;
      s += ch == 0 ? ' ' : static_cast<char>(ch);
    }
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  }
  int window_lines(const std::string& body) {
    int lines = 0;
    reader_state.body_pos = 0;
    render_body(w_, msg_header{}, RENDER_WINDOW, bytes_of(body), lines);
    return lines;
  }
  std::string console_bytes(const std::string& body) {
    std::string out;
    pc::console::set_tap(&out);
    int lines = 0;
    reader_state.body_pos = 0;
    render_body(w_, msg_header{}, RENDER_CONSOLE, bytes_of(body), lines);
    pc::console::set_tap(nullptr);
    return out;
  }
  int w_ = -1;
};

TEST_F(BodyTest, WindowModeHidesControlBytes) {
  window_lines("\x03" "5Hi");
  EXPECT_EQ(vs_row(1), "Hi");
  EXPECT_EQ(wn_table[w_]->tiles[0]->cells[0].attr, 0x0F);
  window_lines("\n" + std::string("ab\bc\x01" "d\x00" "e", 8));
  EXPECT_EQ(vs_row(2), "abcde");  // backspace, byte 1 and NUL are not written
}

TEST_F(BodyTest, LineEndsInTheWindow) {
  // CR LF: the CR is not written, the LF is; a bare LF loses the byte
  // before it; of two LFs in a row only the second is written.
  EXPECT_EQ(window_lines("one\r\ntwoX\nthree\n\nfour"), 3);
  EXPECT_EQ(vs_row(1), "one");
  EXPECT_EQ(vs_row(2), "two");
  EXPECT_EQ(vs_row(3), "thre");
  EXPECT_EQ(vs_row(4), "four");
}

TEST_F(BodyTest, CentringMark) {
  window_lines("\x02" + std::string(20, 'x') + "\r\n");
  EXPECT_EQ(vs_row(1), std::string(29, ' ') + std::string(20, 'x'));
  window_lines("\x02\x03" "1" + std::string(78, 'y'));  // counts 79: (80 - 79) / 2 = 0
  EXPECT_EQ(vs_row(2), std::string(78, 'y'));
}

// Each mark counts the rest of its line: a line of a million marks is read
// once, not once a mark (that took minutes). Only the last 79 marks of a
// line are short enough to centre anything, so it renders as 79 marks do.
TEST_F(BodyTest, ALineOfManyCentringMarksRendersAsItsLastOnes) {
  struct Shown {
    std::vector<std::string> rows;
    int row, col;
    std::string console;
  };
  const auto shown = [&](std::size_t marks) {
    const std::string body(marks, '\x02');
    w_ = wn_createw(400, 80, 1, 7, 1, 1, 16, 80, 0, 5, nullptr, nullptr);
    wn_openw(w_);
    window_lines(body);
    Shown s{{}, wn_table[w_]->tiles[0]->currow, wn_table[w_]->tiles[0]->curcol, console_bytes(body)};
    for (int r = 1; r <= 12; ++r) s.rows.push_back(vs_row(r));
    wn_closew(w_);
    wn_delw(w_);
    return s;
  };
  const Shown few = shown(79), many = shown(1'000'000);
  EXPECT_EQ(few.row, 20);  // 1,560 spaces from the first cell: 19 rows and 40 cells
  EXPECT_EQ(few.col, 41);
  EXPECT_EQ(many.rows, few.rows);
  EXPECT_EQ(many.row, few.row);
  EXPECT_EQ(many.col, few.col);
  EXPECT_EQ(many.console, few.console);
}

TEST_F(BodyTest, ConsoleModePrintsColoursAndThePostsOwnBytes) {
  EXPECT_EQ(console_bytes("\x03" "5Hi"), "\x1b[0m\x1b[32mHi");
  EXPECT_EQ(console_bytes("a\bb\r\n"), "a\bb\x1b[0m\n");
  EXPECT_EQ(console_bytes("\x03" "2x"), "\x1b[0m\x1b[23mx");
  EXPECT_EQ(console_bytes("\x03" "4x"), "\x1b[0m\x1b[37m\x1b[44mx");
  EXPECT_EQ(console_bytes("\x03" "6x\x03" "9"), "\x1b[0m\x1b[31m\x1b[5mx\x1b[0m\x1b[0m");
  EXPECT_EQ(console_bytes("\x1b[1mart"), "\x1b[1mart");
  reader_state.plain_mode = 1;
  EXPECT_EQ(console_bytes("\x03" "5Hi\r\n\x1b[1m!"), "Hi\n\x1b[1m!");
}

TEST_F(BodyTest, ColourCodeAtTheVeryEnd) {
  // The digit would lie past the body: a reset, and nothing is read beyond.
  EXPECT_EQ(console_bytes("x\x03"), "x\x1b[0m\x1b[0m");
}

TEST_F(BodyTest, LongBodiesRenderWhole) {
  // Rendered as the reader does, from the date line's end.
  std::string body = "Name\r\nDate\r\n";
  for (int i = 1; i <= 300; ++i) body += "line " + std::to_string(i) + std::string(100, '.') + "\r\n";
  ASSERT_GT(body.size(), 32768u);
  const int rows = count_body_lines(static_cast<std::uint32_t>(body.size()), bytes_of(body));
  const int w = wn_createw(rows, 80, 1, 7, 1, 1, 16, 80, 0, 5, nullptr, nullptr);
  int lines = 0;
  reader_state.body_pos = static_cast<std::int64_t>(body_parts(bytes_of(body)).text_start);
  render_body(w, msg_header{}, RENDER_WINDOW, bytes_of(body), lines);
  EXPECT_EQ(lines, 301);
  const wn_tile* t = wn_table[w]->tiles[0];
  // Row 1 is the date line's end; each line then fills two rows of 80: the
  // second row still holds line 1.
  std::string first;
  for (int c = 0; c < 6; ++c) first += static_cast<char>(t->cells[80 + c].ch);
  EXPECT_EQ(first, "line 1");
  std::string last;
  for (int c = 0; c < 8; ++c) last += static_cast<char>(t->cells[(2 * 299 + 1) * 80 + c].ch);
  EXPECT_EQ(last, "line 300");
  wn_delw(w);
}

// A long rendering looks for Esc or Ctrl-C every kStopCheckBytes bytes and
// stops there, in either mode; a shorter body is never stopped. Other keys
// stay queued, but go with the key that stops.
TEST_F(BodyTest, EscOrCtrlCStopsALongRendering) {
  namespace kb = pc::keyboard;
  const auto size = static_cast<std::size_t>(kStopCheckBytes);
  struct Case {
    const char* label;
    std::size_t bytes;
    std::vector<std::uint16_t> typed;
    int mode;
    bool whole;
    std::vector<std::uint16_t> left;  // in the queue afterwards
  } cases[] = {
      {"no key", 3 * size, {}, RENDER_WINDOW, true, {}},
      {"Esc, window", 3 * size, {kb::kEsc}, RENDER_WINDOW, false, {}},
      {"Ctrl-C, console", 3 * size, {kb::kCtrlC}, RENDER_CONSOLE, false, {}},
      {"other keys", 3 * size, {kb::kDown, kb::kLowerQ}, RENDER_WINDOW, true,
       {kb::kDown, kb::kLowerQ}},
      {"other keys and Esc", 3 * size, {kb::kDown, kb::kEsc, kb::kUp}, RENDER_WINDOW, false, {}},
      {"short body", size, {kb::kEsc}, RENDER_WINDOW, true, {kb::kEsc}},
  };
  for (const Case& c : cases) {
    const std::string body(c.bytes, 'x');
    for (const std::uint16_t k : c.typed) kb::push(k);
    std::string out;
    pc::console::set_tap(&out);
    int lines = 0;
    reader_state.body_pos = 0;
    const bool whole = render_body(w_, msg_header{}, c.mode, bytes_of(body), lines);
    pc::console::set_tap(nullptr);
    EXPECT_EQ(whole, c.whole) << c.label;
    EXPECT_EQ(reader_state.body_pos, c.whole ? static_cast<std::int64_t>(c.bytes) : kStopCheckBytes)
        << c.label << ": stopped at the first check";
    if (c.mode == RENDER_CONSOLE) {
      EXPECT_EQ(out.size(), static_cast<std::size_t>(reader_state.body_pos)) << c.label;
    }
    std::vector<std::uint16_t> left;
    while (kb::has_key()) left.push_back(kb::read());
    EXPECT_EQ(left, c.left) << c.label;
  }
}

TEST_F(BodyTest, WindowTextInRunsIsWhatOneCallPerByteWrote) {
  // The window gets its bytes in runs; a window of its own gets the same
  // bytes one call each. Lines wrap at 80 and the 10-row virtual screen
  // scrolls; tabs, '%' and stretches longer than one run are in it.
  std::string body, each;
  for (int i = 0; i < 40; ++i) {
    const std::string line = "%d\t%s " + std::to_string(i) + std::string(static_cast<std::size_t>(i * 37 % 700), 'a' + i % 26) + "\tend";
    body += line + "\r\n";
    each += line + "\n";
  }
  const int runs = wn_createw(10, 80, 1, 7, 1, 1, 8, 80, 0, 5, nullptr, nullptr);
  const int bytes = wn_createw(10, 80, 1, 7, 1, 1, 8, 80, 0, 5, nullptr, nullptr);
  int lines = 0;
  reader_state.body_pos = 0;
  render_body(runs, msg_header{}, RENDER_WINDOW, bytes_of(body), lines);
  for (const char c : each) vs_printf(bytes, 0, 15, 0, "%c", c);
  const wn_tile* a = wn_table[runs]->tiles[0];
  const wn_tile* b = wn_table[bytes]->tiles[0];
  EXPECT_EQ(lines, 40);
  EXPECT_EQ(a->curcol, b->curcol);
  EXPECT_EQ(a->currow, b->currow);
  for (int i = 0; i < 10 * 80; ++i) {
    ASSERT_EQ(a->cells[i].ch, b->cells[i].ch) << "cell " << i;
    ASSERT_EQ(a->cells[i].attr, b->cells[i].attr) << "cell " << i;
  }
  wn_delw(runs);
  wn_delw(bytes);
}


// A body with more rows than the window keeps: the rows that scroll off are
// stepped over, and the window ends as writing every byte leaves it.
class ScrolledOffTest : public ReaderTest {
 protected:
  struct Start {
    std::int64_t pos = 0;  // body_pos
    bool filled = false;   // every cell 'P' in yellow on blue beforehand
    int col = 1, row = 1;  // the window's cursor
  };
  struct Result {
    bool whole = false;
    std::int64_t pos = 0;
    int lines = 0, col = 0, row = 0;
    std::vector<vs_cell> cells;
    std::string screen;
    std::vector<std::uint16_t> left;  // keys still queued
  };

  // The body into a fresh, open message window of `rows` rows.
  static Result render(const std::string& body, int rows, const Start& start, ScrolledOff how,
                       const std::vector<std::uint16_t>& typed = {}) {
    const int w = wn_createw(rows, 80, 1, 7, 1, 1, std::min(rows, 16), 80, 0, 5, nullptr, nullptr);
    wn_openw(w);
    wn_tile* t = wn_table[w]->tiles[0];
    if (start.filled) {
      for (int r = 1; r <= rows; ++r) {
        for (int c = 1; c <= 80; ++c) vs_putc(w, 0, c, r, 14, 1, 'P');
      }
    }
    vs_locatecur(w, 0, start.col, start.row);
    for (const std::uint16_t k : typed) pc::keyboard::push(k);
    Result r;
    reader_state.body_pos = start.pos;
    r.whole = render_body(w, msg_header{}, RENDER_WINDOW, bytes_of(body), r.lines, how);
    while (pc::keyboard::has_key()) r.left.push_back(pc::keyboard::read());
    r.pos = reader_state.body_pos;
    r.col = t->curcol;
    r.row = t->currow;
    r.cells.assign(t->cells, t->cells + static_cast<std::size_t>(rows) * 80);
    r.screen = screen_bytes();
    wn_closew(w);
    wn_delw(w);
    return r;
  }

  // Where two windows' cells first differ, or "".
  static std::string first_difference(const Result& a, const Result& b) {
    const auto d = std::mismatch(a.cells.begin(), a.cells.end(), b.cells.begin(), b.cells.end(),
                                 [](vs_cell x, vs_cell y) { return x.ch == y.ch && x.attr == y.attr; });
    if (d.first == a.cells.end()) return "";
    const auto i = d.first - a.cells.begin();
    return "row " + std::to_string(i / 80 + 1) + " column " + std::to_string(i % 80 + 1) + ": " +
           std::to_string(d.first->ch) + "/" + std::to_string(d.first->attr) + " against " +
           std::to_string(d.second->ch) + "/" + std::to_string(d.second->attr);
  }

  // Both ways give the same window; false when they did not.
  static bool same_window(const std::string& body, int rows, const Start& start,
                          const std::string& label) {
    const Result want = render(body, rows, start, ScrolledOff::written);
    const Result got = render(body, rows, start, ScrolledOff::skipped);
    const std::string where = label + ", " + std::to_string(rows) + " rows";
    EXPECT_EQ(got.whole, want.whole) << where;
    EXPECT_EQ(got.pos, want.pos) << where;
    EXPECT_EQ(got.lines, want.lines) << where;
    EXPECT_EQ(got.col, want.col) << where;
    EXPECT_EQ(got.row, want.row) << where;
    EXPECT_EQ(first_difference(got, want), "") << where;
    EXPECT_TRUE(got.screen == want.screen) << where << ": the screen differs";
    return !::testing::Test::HasFailure();
  }

  // The rows the body takes from the window's cursor.
  static long rows_of(const std::string& body, const Start& start) {
    BodyCursor c(bytes_of(body), static_cast<std::size_t>(start.pos), start.row, start.col);
    while (!c.at_end()) c.step();
    return c.row();
  }
};

std::string lines_of(int n, std::string (*line)(int)) {
  std::string s;
  for (int i = 0; i < n; ++i) s += line(i);
  return s;
}

TEST_F(ScrolledOffTest, TheWindowEndsAsWritingEveryByteLeavesIt) {
  // Each body is rendered into windows of every height from 1 row to one
  // more than it takes, so that the first row kept falls on each of its
  // rows in turn: on either side of each colour code, sequence, tab,
  // centring mark and wrap.
  const std::string head = "Sender\r\n01-02-91\r\n";
  struct Case {
    const char* label;
    std::string body;
    Start start;
  } cases[] = {
      {"bare LF lines", lines_of(30, [](int i) { return "bare " + std::to_string(i) + "X\n"; }), {}},
      {"CR LF lines", lines_of(30, [](int i) { return "line " + std::to_string(i) + "\r\n"; }), {}},
      {"empty lines, runs of LF, lone CRs",
       lines_of(12, [](int i) { return std::string(static_cast<std::size_t>(i % 4), '\n') + "\r\n\ra\r\n\n"; }), {}},
      {"long lines that wrap, 79, 80 and 81 columns",
       lines_of(14, [](int i) { return std::string(static_cast<std::size_t>(i * 37 % 300 + 79 * (i % 3 == 1)), 'a' + static_cast<char>(i)) + "\r\n"; }) +
           std::string(80, 'w') + "\r\n" + std::string(81, 'v') + "\n", {}},
      {"tabs, one after 79 columns and past the edge",
       lines_of(10, [](int i) { return std::string(static_cast<std::size_t>(i), 't') + std::string(static_cast<std::size_t>(i % 10), '\t') + "x\r\n"; }) +
           std::string(79, 'y') + "\tz\r\n" + std::string(25, '\t') + "end", {}},
      {"colour codes, at the edge, before a line end and their digit a CR",
       lines_of(16, [](int i) { return std::string(static_cast<std::size_t>(i * 11 % 85), 'c') + "\x03" + std::to_string(i % 9) + "col\x03" "\r\n"; }) +
           "\x03\r" + std::string(79, 'e') + "\x03" "5ab\r\n", {}},
      {"ANSI sequences, cut by every row",
       lines_of(16, [](int i) { return std::string(static_cast<std::size_t>(i * 13 % 90), 's') + "\x1b[1;3" + std::to_string(i % 8) + "mred\x1b[0m\x1b[" + "\r\n"; }), {}},
      {"centring marks, one that wraps",
       lines_of(10, [](int i) { return "\x02" + std::string(static_cast<std::size_t>(i * 9), 'm') + "\r\n"; }) +
           std::string(70, 'k') + "\x02" "short\r\n" + "\x02\x03" "1" + std::string(78, 'y') + "\r\n", {}},
      {"centring marks that write more than a row (lines of colour codes count below no columns)",
       lines_of(10, [](int i) { return std::string(static_cast<std::size_t>(i % 3 + 1), '\x02') + std::string(static_cast<std::size_t>(120 + i * 13), '\x03') + "x\r\n"; }), {}},
      {"NUL, byte 1 and backspace", lines_of(20, [](int i) { return std::string("n\0\x01\b", 4) + std::to_string(i) + "\r\n"; }), {}},
      {"a colour code at the very end", lines_of(20, [](int i) { return std::to_string(i) + "\r\n"; }) + "x\x03", {}},
      {"from the date line's end", head + lines_of(20, [](int i) { return std::to_string(i) + "\r\n"; }), {.pos = 16}},
      {"over the window's own cells, from its cursor",
       lines_of(20, [](int i) { return std::string(static_cast<std::size_t>(i % 5), 'o') + "\r\n"; }),
       {.filled = true, .col = 37, .row = 1}},
      {"from a cursor at the last column",
       lines_of(20, [](int i) { return std::string(static_cast<std::size_t>(i % 3), 'q') + "\t\r\n"; }),
       {.col = 80, .row = 1}},
  };
  for (const Case& c : cases) {
    const long rows = rows_of(c.body, c.start);
    ASSERT_GT(rows, 12) << c.label;
    for (int v = 1; v <= rows + 1; ++v) {
      if (c.start.row > v) continue;
      if (!same_window(c.body, v, c.start, c.label)) return;
    }
  }
}

TEST_F(ScrolledOffTest, BodiesOfAnyBytes) {
  std::mt19937 rng(29);
  const std::string alphabet = std::string("ab \t\r\n\x01\x02\x03\b\x1b\0", 12);
  for (int n = 0; n < 150; ++n) {
    std::string body(rng() % 900, ' ');
    for (char& c : body) c = alphabet[rng() % alphabet.size()];
    const long rows = rows_of(body, {});
    for (const int v : {1, 2, static_cast<int>(rows / 2) + 1, static_cast<int>(rows) - 1}) {
      if (v >= 1 && !same_window(body, v, {}, testing::PrintToString(body))) return;
    }
  }
}

TEST_F(ScrolledOffTest, BodiesAtTheMessageWindowsRows) {
  // The reader's largest window: bodies that just fit, and one and two rows more.
  const auto blank_lines = [](int n) {
    std::string s;
    for (int i = 0; i < n; ++i) s += "\r\n";
    return s;
  };
  struct Case {
    const char* label;
    std::string body;
    long rows;
  } cases[] = {
      {"65,535 rows", blank_lines(kMaxBodyRows - 1) + "last", kMaxBodyRows},
      {"65,536 rows", blank_lines(kMaxBodyRows) + "last", kMaxBodyRows + 1},
      {"65,536 rows, the last one a wrap's", "first\r\n" + blank_lines(kMaxBodyRows - 2) + std::string(80, 'w'),
       kMaxBodyRows + 1},
      {"65,537 rows of bare LF", "first\r\n" + lines_of(kMaxBodyRows, [](int) { return std::string("xX\n"); }) + "last",
       kMaxBodyRows + 2},
  };
  for (const Case& c : cases) {
    ASSERT_EQ(rows_of(c.body, {}), c.rows) << c.label;
    if (!same_window(c.body, kMaxBodyRows, {}, c.label)) return;
  }
}

// The checks for Esc and Ctrl-C fall on the same bytes, whether they fall
// among the rows stepped over or the rows written.
TEST_F(ScrolledOffTest, StoppedOnTheSameByte) {
  namespace kb = pc::keyboard;
  const std::string lines = lines_of(40000, [](int i) { return "line " + std::to_string(i % 10) + "\r\n"; });
  const std::string colours = lines_of(30000, [](int i) { return "\x03" + std::to_string(i % 9) + "ab\r\n"; });
  struct Case {
    const char* label;
    const std::string& body;
    int rows;
    std::vector<std::uint16_t> typed;
    bool stopped_stepping;  // the first check falls among the rows stepped over
  } cases[] = {
      {"Esc among the rows stepped over", lines, 100, {kb::kEsc}, true},
      {"Ctrl-C among colour codes stepped over", colours, 100, {kb::kDown, kb::kCtrlC}, true},
      {"Esc among the rows written", lines, 36000, {kb::kEsc}, false},
      {"other keys", lines, 100, {kb::kDown}, false},
  };
  for (const Case& c : cases) {
    const Result want = render(c.body, c.rows, {}, ScrolledOff::written, c.typed);
    const Result got = render(c.body, c.rows, {}, ScrolledOff::skipped, c.typed);
    EXPECT_EQ(got.whole, want.whole) << c.label;
    EXPECT_EQ(got.pos, want.pos) << c.label;
    EXPECT_EQ(got.lines, want.lines) << c.label;
    EXPECT_EQ(got.col, want.col) << c.label;
    EXPECT_EQ(got.row, want.row) << c.label;
    EXPECT_EQ(got.left, want.left) << c.label;
    if (!c.stopped_stepping) continue;
    EXPECT_LT(got.pos, static_cast<std::int64_t>(c.body.size()) / 2) << c.label;
    // What was stepped over was not written: the window has none of it.
    const auto letter = [](vs_cell x) { return x.ch == 'l' || x.ch == 'a'; };
    EXPECT_TRUE(std::any_of(want.cells.begin(), want.cells.end(), letter)) << c.label;
    EXPECT_FALSE(std::any_of(got.cells.begin(), got.cells.end(), letter)) << c.label;
  }
}

}  // namespace
