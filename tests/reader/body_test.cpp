#include "reader/body.hpp"

#include <gtest/gtest.h>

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

}  // namespace
