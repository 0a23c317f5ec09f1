// The input field: what is stored for each key byte, what the field shows.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "platform/pc/console.hpp"
#include "platform/pc/keyboard.hpp"
#include "platform/pc/mouse.hpp"
#include "platform/pc/video.hpp"
#include "reader/input_line.hpp"
#include "reader/reader_state.hpp"
#include "support/pc_fixture.hpp"
#include "wnlib/wnlib.hpp"

namespace {

using pc::keyboard::kBackspace;
using pc::keyboard::kEnter;
using pc::keyboard::kEsc;
using testing_pc::attr_at;
using testing_pc::attrs_are;
using testing_pc::char_at;
using testing_pc::text_at;

class InputLineTest : public testing_pc::PcTest {
 protected:
  void TearDown() override {
    reader_reset_state();
    PcTest::TearDown();
  }
};

using Keys = std::vector<std::uint16_t>;

struct Case {
  const char* what;
  int max_len;
  std::vector<std::uint16_t> keys;
  std::string stored;  // bytes before the NUL
  std::size_t length;  // where the NUL is
  int last_key;
};

std::vector<std::uint16_t> typed(std::string_view s) {
  std::vector<std::uint16_t> v;
  for (char c : s) v.push_back(pc::keyboard::code_for_ascii(static_cast<std::uint8_t>(c)));
  return v;
}

std::vector<std::uint16_t> operator+(std::vector<std::uint16_t> a,
                                     const std::vector<std::uint16_t>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST_F(InputLineTest, BytesStoredPerKey) {
  const Case cases[] = {
      {"Enter is stored while there is room", 70, typed("abc") + Keys{kEnter},
       "abc\r", 4, 13},
      {"Enter on an empty field", 70, {kEnter}, "\r", 1, 13},
      {"a one-character field ignores the Enter", 1, typed("Y") + Keys{kEnter}, "Y", 1,
       13},
      {"a full field takes no more", 3, typed("abcdef") + Keys{kEnter}, "abc", 3, 13},
      {"ESC keeps what was typed, no CR", 70, typed("ab") + Keys{kEsc}, "ab", 2, 27},
      {"ESC at once", 70, {kEsc}, "", 0, 27},
      {"backspace takes the last one back", 70,
       typed("abc") + Keys{kBackspace} + typed("d") + Keys{kEnter}, "abd\r", 4,
       13},
      {"backspace on an empty field", 70,
       Keys{kBackspace, kBackspace} + typed("x") + Keys{kEnter}, "x\r", 2, 13},
      {"backspace in a full field", 2,
       typed("ab") + Keys{kBackspace} + typed("c") + Keys{kEnter}, "ac", 2, 13},
      {"an extended key stores 0 and its scan code", 70,
       Keys{pc::keyboard::kLeft, pc::keyboard::kF1, kEnter}, std::string("\0K\0;\r", 5),
       5, 13},
      {"Ctrl-J is a byte like any other", 70, Keys{0x240A, kEnter},
       "\n\r", 2, 13},
  };
  for (const Case& c : cases) {
    pc::video::reset();
    std::array<char, 80> buf;
    buf.fill('#');
    for (std::uint16_t k : c.keys) script().key(k);
    int last = -1;
    input_line(c.max_len, buf, 10, last);
    EXPECT_EQ(std::string(buf.data(), c.length), c.stored) << c.what;
    EXPECT_EQ(buf[c.length], '\0') << c.what;
    EXPECT_EQ(last, c.last_key) << c.what;
    EXPECT_TRUE(script().exhausted()) << c.what;
    EXPECT_EQ(pc::console::text_attr(), 0x0F) << c.what;
  }
}

TEST_F(InputLineTest, TheFieldAndItsEcho) {
  std::array<char, 80> buf{};
  int last = 0;
  script()
      .then([] {
        EXPECT_EQ(text_at(1, 12, 70), std::string(70, ' '));
        EXPECT_TRUE(attrs_are(1, 12, 70, 0x1E));
        EXPECT_EQ(attr_at(0, 12), 0x07) << "column 0 is not in the field";
        EXPECT_EQ(attr_at(71, 12), 0x07);
        const auto c = pc::video::get_cursor(0);
        EXPECT_EQ(c.col, 1);
        EXPECT_EQ(c.row, 12);
      })
      .text("Hello")
      .then([] {
        EXPECT_EQ(text_at(1, 12, 6), "Hello ");
        EXPECT_TRUE(attrs_are(1, 12, 5, 0x1E));
        EXPECT_EQ(pc::video::get_cursor(0).col, 6);
      })
      .key(kBackspace)
      .then([] {
        EXPECT_EQ(text_at(1, 12, 5), "Hell ");
        EXPECT_EQ(pc::video::get_cursor(0).col, 5);
      })
      .key(kEnter);
  input_line(70, buf, 12, last);
  EXPECT_STREQ(buf.data(), "Hell\r");
  EXPECT_EQ(char_at(5, 12), ' ');
  EXPECT_EQ(pc::video::get_cursor(0).row, 12);
}

TEST_F(InputLineTest, AClickEndsTheInputLikeEsc) {
  ms_reset();
  reader_state.mouse_in_use = 1;
  std::array<char, 80> buf{};
  int last = 0;
  script().text("C:").click(40, 20).text("ignored");
  input_line(70, buf, 10, last);
  EXPECT_EQ(last, 27);
  EXPECT_STREQ(buf.data(), "C:");
  EXPECT_EQ(pc::console::text_attr(), 0x0F);
}

TEST_F(InputLineTest, AShortBufferShortensTheField) {
  std::array<char, 4> small{};
  int last = 0;
  script().text("abcdef").key(kEnter);
  input_line(70, small, 10, last);
  EXPECT_EQ(std::string(small.data(), 3), "abc");
  EXPECT_EQ(small[3], '\0');
  EXPECT_TRUE(attrs_are(1, 10, 3, 0x1E));
  EXPECT_EQ(attr_at(4, 10), 0x07);
}

}  // namespace
