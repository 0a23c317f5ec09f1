// The editor's text and saved text: CP437 and UTF-8 both ways, line ends,
// and the choice of character set from the environment.
#include "reader/format/charset.hpp"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/pc/cp437.hpp"
#include "reader/format/body_markup.hpp"
#include "support/format_fixture.hpp"

using namespace testing_format;

namespace {

std::string byte(int b) { return std::string(1, static_cast<char>(b)); }

std::string bytes_from(int first, int last) {
  std::string s;
  for (int b = first; b <= last; ++b) s += byte(b);
  return s;
}

std::string replace_all(std::string s, const std::string& from, const std::string& to) {
  for (std::size_t at = s.find(from); at != std::string::npos; at = s.find(from, at + to.size())) {
    s.replace(at, from.size(), to);
  }
  return s;
}

// The glyph rows of the code page, as the PC shows them (0x80-0xFF).
const char* const kHighRows[8] = {
    "ÇüéâäàåçêëèïîìÄÅ", "ÉæÆôöòûùÿÖÜ¢£¥₧ƒ", "áíóúñÑªº¿⌐¬½¼¡«»", "░▒▓│┤╡╢╖╕╣║╗╝╜╛┐",
    "└┴┬├─┼╞╟╚╔╩╦╠═╬╧", "╨╤╥╙╘╒╓╫╪┘┌█▄▌▐▀", "αßΓπΣσµτΦΘΩδ∞φε∩", "≡±≥≤⌠⌡÷≈°∙·√ⁿ²■\u00A0",
};

TEST(Charset, AsciiIsTheSameBothWays) {
  const std::string ascii = bytes_from(0x20, 0x7E);
  EXPECT_EQ(to_editor(ascii), ascii);
  EXPECT_EQ(from_editor(ascii), ascii);
}

TEST(Charset, EveryHighByteIsItsGlyphAndComesBack) {
  for (int row = 0; row < 8; ++row) {
    const std::string cp437 = bytes_from(0x80 + 16 * row, 0x8F + 16 * row);
    EXPECT_EQ(to_editor(cp437), kHighRows[row]) << "row " << row;
    EXPECT_EQ(from_editor(std::string(kHighRows[row])), cp437) << "row " << row;
  }
}

TEST(Charset, ControlBytesStayControlsButTheTextOnes) {
  // 0x14 and 0x15 are the pilcrow and section sign; 0x7F is the house.
  EXPECT_EQ(to_editor(std::string("\x14\x15\x7F")), "¶§⌂");
  EXPECT_EQ(from_editor(std::string("¶§⌂\x7F")), "\x14\x15\x7F\x7F");
  for (int b = 0; b < 0x20; ++b) {
    if (b == '\r' || b == '\n' || b == 0x14 || b == 0x15) continue;
    EXPECT_EQ(to_editor(byte(b)), byte(b)) << b;
    EXPECT_EQ(from_editor(byte(b)), byte(b)) << b;
  }
}

TEST(Charset, ControlGlyphsNeverBecomeControlBytes) {
  // The PC's glyphs for 1, 2, 3 and 0x1A would be markup and end of text.
  EXPECT_EQ(from_editor(std::string("☺☻♥")), "???");
  EXPECT_EQ(from_editor(std::string("a→b←c↔d")), "a->b<-c<->d");
  EXPECT_EQ(from_editor(std::string("‼")), "!!");
}

struct StandIn {
  const char* utf8;
  const char* cp437;
};

TEST(Charset, CharactersCp437LacksGetStandIns) {
  const std::vector<StandIn> cases = {
      {"\u2018single\u2019 \u201Alow\u201B \u2032", "'single' 'low' '"},
      {"\u201Cdouble\u201D \u201Elow\u201F \u2033", "\"double\" \"low\" \""},
      {"a\u2010b\u2011c\u2012d\u2013e\u2014f\u2015g\u2212h", "a-b-c-d-e-f-g-h"},
      {"wait…", "wait..."},
      {"a\u2002b\u2009c\u202Fd\u3000e", "a b c d e"},
      {"non\u00A0breaking", "non\xFF" "breaking"},  // CP437 has it: 0xFF
      {"ÀÁÂÃ ÈÊË ÌÍÎÏ ÒÓÔÕØ ÙÚÛ Ý", "AAAA EEE IIII OOOOO UUU Y"},
      {"ãõøýþð", "aooythd"},
      {"Œuvre œuf Łódź Šťastný", "OEuvre oeuf L\xA2" "dz Stastny"},
      {"©®™€", "(C)(R)(TM)EUR"},
      {"• item", "\xF9 item"},
      {"\u03B2 \u03BC \u2126 \u2211", "\xE1 \xE6 \xEA \xE4"},  // Greek and math look-alikes
      {"e\u0301", "e"},                 // a combining accent is left out
      {"\uFEFFhi\u200B!", "hi!"},        // byte order mark, zero-width space
      {"中文 😀", "?? ?"},                // one ? a character, not a byte
      {"\u0085", "?"},                  // a C1 control
  };
  for (const auto& c : cases) EXPECT_EQ(from_editor(std::string(c.utf8)), c.cp437) << c.utf8;
}

TEST(Charset, TextThatIsNotUtf8StaysAsCp437Bytes) {
  const std::vector<std::string> invalid = {
      "\xC0\xAF",              // overlong '/'
      "\xE0\x80\xAF",          // overlong, three bytes
      "\xF0\x82\x82\xAC",      // overlong euro sign
      "\xE2\x82",              // truncated
      "caf\xC3",               // truncated at the end
      "\xED\xA0\x80",          // a surrogate
      "\xF4\x90\x80\x80",      // past U+10FFFF
      "\x80 stray",            // a continuation byte alone
      "\xFE\xFF",
      "r\x82sum\x82",          // CP437 text: résumé
      "é and \x82",            // one bad byte: the UTF-8 é stays bytes too
  };
  for (const std::string& s : invalid) {
    EXPECT_FALSE(is_utf8(s)) << s;
    EXPECT_EQ(from_editor(s), s) << s;
  }
  // The line ends are still turned.
  EXPECT_EQ(from_editor(std::string("caf\xC3\nx\n")), "caf\xC3\r\nx\r\n");
}

struct LineEnds {
  std::string in, out;
};

TEST(Charset, LineEndsForTheEditor) {
  const std::vector<LineEnds> cases = {
      {"a\r\r\nb", "a\nb"},   // a quote's line end
      {"a\r\nb", "a\nb"},     // a quoted bare LF
      {"a\nb", "a\nb"},
      {"a\r\r\r\nb", "a\nb"},  // every CR before the LF
      {"a\rb\r", "a\rb\r"},   // a CR that ends no line stays
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(to_editor(c.in), c.out) << c.in;
}

TEST(Charset, LineEndsFromTheEditor) {
  const std::vector<LineEnds> cases = {
      {"a\nb\n", "a\r\nb\r\n"},
      {"a\r\nb", "a\r\nb"},  // a DOS editor's line end stays
      {"\n\n", "\r\n\r\n"},
      {"a\rb", "a\rb"},
      {"", ""},
  };
  for (const auto& c : cases) EXPECT_EQ(from_editor(c.in), c.out) << c.in;
}

TEST(Charset, NoEndOfTextByteIsMadeOrLost) {
  EXPECT_EQ(to_editor(std::string("x\r\r\n\x1A")), "x\n\x1A");
  EXPECT_EQ(from_editor(std::string("x\n\x1A")), "x\r\n\x1A");
  EXPECT_EQ(from_editor(std::string("x\n")), "x\r\n");
  // 0x1A's glyph is the right arrow: typed, it is a stand-in, never 0x1A.
  EXPECT_EQ(from_editor(std::string("→")), "->");
}

TEST(Charset, AQuoteLeftAsItWasComesBackLessTheDoubledCr) {
  const std::vector<std::string> bodies = {
      "The Sysop\r\n12/31/91 09:00\r\nHello\r\n",
      "N\r\nD\r\nCaf\x82 \x03" "5\xC9\xCD\xBB\r\n\t\x1b[1mbold\r\n"
      "bare\nend\x02\x01 \x14\x15\x7F\xFF",
      "N\r\nD\r\n" + bytes_from(0x80, 0xFF) + "\r\n" + bytes_from(0x20, 0x7E),
      "N\r\nD\r\nlast line\r\n\x1A",
      "N\r\nD",
  };
  for (const std::string& body : bodies) {
    const std::string quote = quote_of(span_of(body));
    EXPECT_EQ(from_editor(to_editor(quote)), replace_all(quote, "\r\r\n", "\r\n")) << body;
  }
  const std::string q = quote_of(span_of(bodies[0]));
  EXPECT_EQ(to_editor(q), "\nHello\n");  // one LF a line end, none shown as ^M
  // A stray CR before a line end, invisible in the window, is not kept.
  EXPECT_EQ(from_editor(to_editor(std::string("a\r\r\r\n"))), "a\r\n");
}

TEST(Charset, SpansAndStringsGiveTheSame) {
  const std::string s = "x\x82\r\r\ny";
  EXPECT_EQ(to_editor(span_of(s)), to_editor(s));
  const std::string u = "x\n“y”";
  EXPECT_EQ(from_editor(span_of(u)), from_editor(u));
}

TEST(Charset, CodePoints) {
  EXPECT_EQ(utf8_code_points("aé€😀"), std::u32string(U"aé€😀"));
  EXPECT_EQ(utf8_code_points(""), std::u32string());
  EXPECT_EQ(utf8_code_points("\xC3"), std::nullopt);
  EXPECT_TRUE(is_utf8(std::string("nul \0 is fine", 13)));
}

// The check goes a block at a time: every sequence, whole or broken, at each
// place around the blocks' edges and the text's end agrees with the decoder.
TEST(Charset, Utf8CheckAtEveryPlace) {
  const std::vector<std::string> pieces = {
      "\xC3\xA9", "\xE2\x82\xAC", "\xF0\x9F\x98\x80", "\xDF\xBF", "\xEF\xBF\xBF", "\xF4\x8F\xBF\xBF",
      "\xED\x9F\xBF", "\xEE\x80\x80",                                      // whole
      "\xC0\xAF", "\xC1\xBF", "\xE0\x9F\xBF", "\xF0\x8F\xBF\xBF", "\xED\xA0\x80", "\xF4\x90\x80\x80",
      "\xF5\x80\x80\x80", "\xFF", "\x80", "\xC3", "\xE2\x82", "\xF0\x9F\x98", "\xC3\xA9\xA9",
      "\xE2\x41\x82",                                                        // broken
  };
  for (const std::string& piece : pieces) {
    const bool whole = utf8_code_points(piece).has_value();
    for (std::size_t at = 0; at < 34; ++at) {
      for (const std::size_t tail : {0, 1, 15, 16}) {
        const std::string s = std::string(at, 'a') + piece + std::string(tail, 'b');
        EXPECT_EQ(is_utf8(s), whole) << at << " " << tail << " " << s;
      }
    }
  }
}

// The conversion goes a block at a time: a glyph byte (or a run of them
// long enough to fill its buffer) at each place around the blocks' edges
// and the text's end gives each byte's own UTF-8, after what out held.
TEST(Charset, Cp437AsUtf8AtEveryPlace) {
  const auto one_by_one = [](const std::string& cp437) {
    std::string utf8;
    for (const char c : cp437) {
      const auto b = static_cast<std::uint8_t>(c);
      const bool glyph = b >= 0x7F || b == 0x14 || b == 0x15;
      utf8 += glyph ? std::string(pc::cp437_utf8(b)) : std::string(1, c);
    }
    return utf8;
  };
  for (const std::string& glyphs : {std::string("\xDB"), std::string("\x14\x80"), bytes_from(0x80, 0xFF),
                                    std::string(700, '\xC4')}) {
    for (std::size_t at = 0; at < 34; ++at) {
      for (const std::size_t tail : {0, 1, 15, 16, 17}) {
        const std::string s = std::string(at, 'a') + glyphs + std::string(tail, '\x01');
        std::string out = "kept";
        append_cp437_as_utf8(out, s);
        EXPECT_EQ(out, "kept" + one_by_one(s)) << at << " " << tail << " " << glyphs.size();
        EXPECT_EQ(cp437_to_utf8(s), one_by_one(s)) << at << " " << tail << " " << glyphs.size();
      }
    }
  }
}

TEST(Charset, LatinBase) {
  EXPECT_EQ(latin_base(U'é'), "e");
  EXPECT_EQ(latin_base(U'ß'), "ss");
  EXPECT_EQ(latin_base(U'Œ'), "OE");
  EXPECT_EQ(latin_base(U'ł'), "l");
  EXPECT_EQ(latin_base(U'ſ'), "s");
  EXPECT_EQ(latin_base(U'×'), "");
  EXPECT_EQ(latin_base(U'a'), "");
  EXPECT_EQ(latin_base(U'Ș'), "");  // past Latin Extended-A
}

struct Wanted {
  const char* charset_env;
  const char* codeset;
  bool utf8;
};

TEST(Charset, WhenTheEditorGetsUtf8) {
  const std::vector<Wanted> cases = {
      {nullptr, "UTF-8", true},   {nullptr, "utf8", true},         {"", "UTF-8", true},
      {"utf-8", "UTF-8", true},   {"cp437", "UTF-8", false},       {"CP437", "UTF-8", false},
      {nullptr, "ANSI_X3.4-1968", false}, {nullptr, "ISO-8859-1", false}, {nullptr, nullptr, false},
      {"utf-8", "ISO-8859-1", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(utf8_wanted(c.charset_env, c.codeset), c.utf8)
        << (c.charset_env ? c.charset_env : "(unset)") << " " << (c.codeset ? c.codeset : "(none)");
  }
}

// Sets environment variables for one test and puts them back.
class Environment {
 public:
  void set(const char* name, const char* value) {
    const char* old = std::getenv(name);
    saved_.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
    if (value) {
      ::setenv(name, value, 1);
    } else {
      ::unsetenv(name);
    }
  }
  ~Environment() {
    for (auto it = saved_.rbegin(); it != saved_.rend(); ++it) {
      if (it->second) {
        ::setenv(it->first.c_str(), it->second->c_str(), 1);
      } else {
        ::unsetenv(it->first.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST(Charset, LocaleFromTheEnvironment) {
  const locale_t probe = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (!probe) GTEST_SKIP() << "no C.UTF-8 locale here";
  ::freelocale(probe);
  const std::string before = ::setlocale(LC_CTYPE, nullptr);
  Environment env;
  env.set("QUILLPAK_CHARSET", nullptr);
  env.set("LC_ALL", "C.UTF-8");
  EXPECT_TRUE(locale_is_utf8());
  env.set("QUILLPAK_CHARSET", "cp437");
  EXPECT_FALSE(locale_is_utf8());
  env.set("QUILLPAK_CHARSET", nullptr);
  env.set("LC_ALL", "C");
  EXPECT_FALSE(locale_is_utf8());
  EXPECT_EQ(::setlocale(LC_CTYPE, nullptr), before);  // the process's locale is left alone
}

}  // namespace
