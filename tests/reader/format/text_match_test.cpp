#include "reader/format/text_match.hpp"

#include <gtest/gtest.h>

#include <clocale>
#include <cwctype>
#include <locale.h>
#include <string>

#include "platform/pc/cp437.hpp"

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(FoldCp437, LettersInBothCases) {
  struct Pair {
    std::uint8_t upper, lower;
  } pairs[] = {
      {'A', 'a'},   {'Z', 'z'},   {0x80, 0x87}, {0x9A, 0x81}, {0x8E, 0x84}, {0x8F, 0x86},
      {0x92, 0x91}, {0x99, 0x94}, {0x90, 0x82}, {0xA5, 0xA4}, {0xE4, 0xE5}, {0xE8, 0xED},
  };
  for (const Pair& p : pairs) {
    EXPECT_EQ(fold_cp437(p.upper), p.lower) << int{p.upper};
    EXPECT_EQ(fold_cp437(p.lower), p.lower) << int{p.lower};
  }
  // Not letters, or letters without a partner in the code page.
  for (const std::uint8_t b : std::initializer_list<std::uint8_t>{0x00, 0x20, 0x40, 0x5B, 0x60, 0x7B, 0x98,
                                                                  0xE1, 0xE6, 0xA0, 0xB5, 0xFF}) {
    EXPECT_EQ(fold_cp437(b), b) << int{b};
  }
}

TEST(FoldCp437, AgreesWithUnicodeCaseForEveryPairOfBytes) {
  const locale_t utf8 = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (utf8 == static_cast<locale_t>(nullptr)) GTEST_SKIP() << "no C.UTF-8 locale";
  int pairs = 0;
  for (int a = 0; a < 256; ++a) {
    for (int b = a + 1; b < 256; ++b) {
      const auto ga = static_cast<wint_t>(pc::cp437_to_unicode(static_cast<std::uint8_t>(a)));
      const auto gb = static_cast<wint_t>(pc::cp437_to_unicode(static_cast<std::uint8_t>(b)));
      const bool one_letter = ga != gb && towlower_l(ga, utf8) == towlower_l(gb, utf8);
      pairs += one_letter;
      EXPECT_EQ(fold_cp437(static_cast<std::uint8_t>(a)) == fold_cp437(static_cast<std::uint8_t>(b)),
                one_letter)
          << a << " " << b;
    }
  }
  EXPECT_EQ(pairs, 26 + 8 + 2);  // ASCII, the Latin-1 pairs, Σσ and Φφ
  freelocale(utf8);
}

struct Case {
  const char* what;
  std::string hay, needle;
  std::optional<TextMatch> want;
};

void check(const std::vector<Case>& cases) {
  for (const Case& c : cases) {
    EXPECT_EQ(find_text(bytes_of(c.hay), bytes_of(c.needle)), c.want) << c.what;
  }
}

const std::optional<TextMatch> kNone;

TEST(FindText, CaseAndCodePageLetters) {
  check({
      {"same case", "hello", "hello", TextMatch{0, 5}},
      {"upper haystack", "say HELLO", "hello", TextMatch{4, 9}},
      {"upper needle", "say hello", "HeLLo", TextMatch{4, 9}},
      {"first of two", "Hello hello", "HELLO", TextMatch{0, 5}},
      {"starts again after a false start", "hhello", "hello", TextMatch{1, 6}},
      {"ü and Ü", "M\x9A" "nchen", "m\x81" "nchen", TextMatch{0, 7}},
      {"Ç and ç, ñ and Ñ", "\x80" "a\xA4", "\x87" "A\xA5", TextMatch{0, 3}},
      {"ä Ä, å Å, æ Æ, ö Ö, é É", "\x84\x86\x91\x94\x82", "\x8E\x8F\x92\x99\x90", TextMatch{0, 5}},
      {"Σ and σ", "\xE4", "\xE5", TextMatch{0, 1}},
      {"a letter is not its accented form", "cafe", "caf\x82", kNone},
      {"not there", "hello", "help", kNone},
      {"longer than the haystack", "hel", "hello", kNone},
      {"empty haystack", "", "a", kNone},
  });
}

TEST(FindText, ColourCodesAndMarkupAreNotText) {
  check({
      {"colour code inside a word", "he\x03" "3llo", "hello", TextMatch{0, 7}},
      {"colour code right after the first byte", "h\x03" "1ello", "hello", TextMatch{0, 7}},
      {"colour code before the word", "\x03" "5hello", "hello", TextMatch{2, 7}},
      {"a colour code's digit is not text", "\x03" "hello", "hello", kNone},
      {"nor when it matches", "\x03hhello", "hello", TextMatch{2, 7}},
      {"two colour codes bytes: a code and its digit", "\x03\x03hello", "hello", TextMatch{2, 7}},
      {"three: the last takes the h", "\x03\x03\x03hello", "hello", kNone},
      {"a colour code at the very end", "hell\x03", "hello", kNone},
      {"hidden byte 1", "hel\x01lo", "hello", TextMatch{0, 6}},
      {"centring mark", "\x02hello", "hello", TextMatch{1, 6}},
      {"centring mark inside", "he\x02llo", "hello", TextMatch{0, 6}},
      {"NUL and backspace draw nothing", std::string("h\0e\blo", 6) + "lo", "hello", kNone},
      {"NUL and backspace draw nothing (found)", std::string("h\0el\blo", 7), "hello", TextMatch{0, 7}},
      {"a needle holding a colour code", "\x03" "5hello", "\x03" "5h", kNone},
      {"a needle holding a markup byte", "he\x01llo", "he\x01llo", kNone},
  });
}

TEST(FindText, LineEnds) {
  check({
      {"the CR is not text, the LF is", "hel\r\nlo", "hel\nlo", TextMatch{0, 7}},
      {"a line end is no space", "hel\r\nlo", "hel lo", kNone},
      {"a needle with a CR finds nothing", "hel\r\nlo", "hel\r\nlo", kNone},
      {"a bare LF hides the byte before it", "helX\nlo", "hel\nlo", TextMatch{0, 7}},
      {"so the last letter of a bare-LF line is not text", "hello\nworld", "hello", kNone},
      {"of LFs in a row only the last is text", "\n\nab", "\nab", TextMatch{1, 4}},
      {"a colour code before an LF takes nothing", "\x03\nab", "\nab", TextMatch{1, 4}},
      {"the needle at the very end", "text\r\nlast hello", "HELLO", TextMatch{11, 16}},
      {"tabs are text", "a\tb", "A\tB", TextMatch{0, 3}},
  });
}

TEST(FindText, EmptyOrImpossibleNeedlesFindNothing) {
  check({
      {"empty needle", "hello", "", kNone},
      {"empty both", "", "", kNone},
      {"CR", "a\rb", "\r", kNone},
      {"NUL", std::string("a\0b", 3), std::string(1, '\0'), kNone},
  });
  std::string every(256, ' ');
  for (int b = 0; b < 256; ++b) every[static_cast<std::size_t>(b)] = static_cast<char>(b);
  for (int b = 0; b < 256; ++b) {  // any one byte: no crash, and a match is that byte
    const std::string needle(1, static_cast<char>(b));
    const auto m = find_text(bytes_of(every + every), bytes_of(needle));
    if (m) {
      EXPECT_EQ(fold_cp437(static_cast<std::uint8_t>(every[m->begin])), fold_cp437(static_cast<std::uint8_t>(b)));
    }
  }
  EXPECT_FALSE(find_text(bytes_of(every), bytes_of(every)));  // it holds a CR
}

// The scan takes 16 bytes at a time and looks two bytes ahead: the needle
// at every offset of haystacks of every length around those edges, with a
// decoy of its first letters before it.
TEST(FindText, EveryOffsetAndLength) {
  for (std::size_t len = 5; len < 70; ++len) {
    for (std::size_t at = 0; at + 5 <= len; ++at) {
      std::string hay(len, '.');
      hay.replace(at, 5, "HeLlO");
      if (at >= 3) hay.replace(at - 3, 3, "hel");
      EXPECT_EQ(find_text(bytes_of(hay), bytes_of(std::string("hello"))), (TextMatch{at, at + 5}))
          << len << " " << at;
      hay.replace(at, 5, "he\x03" "4l");  // the colour code moves the rest on by two
      if (at + 7 <= len) {
        hay.replace(at + 4, 3, "llo");
        EXPECT_EQ(find_text(bytes_of(hay), bytes_of(std::string("hello"))), (TextMatch{at, at + 7}))
            << len << " " << at;
      }
      const std::string one(1, 'h');  // a one-byte needle takes the other path
      EXPECT_EQ(find_text(bytes_of(hay.substr(at)), bytes_of(one)), (TextMatch{0, 1})) << len << " " << at;
    }
  }
}

TEST(TextMatcher, OneNeedleManyHaystacks) {
  const std::string needle = "ab";
  const TextMatcher m(bytes_of(needle));
  EXPECT_TRUE(m.can_match());
  EXPECT_EQ(m.find(bytes_of(std::string("xxAB"))), (TextMatch{2, 4}));
  EXPECT_EQ(m.find(bytes_of(std::string("aab"))), (TextMatch{1, 3}));
  EXPECT_FALSE(m.find(bytes_of(std::string("a b"))));
  EXPECT_FALSE(TextMatcher(bytes_of(std::string())).can_match());
  EXPECT_FALSE(TextMatcher(bytes_of(std::string("a\x02"))).can_match());
}

}  // namespace
