// Code page 437 to UTF-8 and back, and the line ends of the editor's text.
#include "reader/format/charset.hpp"

#include <langinfo.h>
#include <locale.h>
#include <strings.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>

#include "platform/pc/cp437.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr char kCR = '\r', kLF = '\n';
constexpr std::uint8_t kPilcrowByte = 0x14, kSectionByte = 0x15, kHouseByte = 0x7F;

// The bytes that stand for a glyph other than their ASCII character: 0x7F
// and up, and the two control bytes that are text.
bool glyph_byte(std::uint8_t b) {
  return b >= kHouseByte || b == kPilcrowByte || b == kSectionByte;
}

// Latin-1 letters U+00C0-U+00FF without their accents.
constexpr std::array<const char*, 64> kLatin1Base = {
    "A", "A", "A", "A", "A", "A", "AE", "C", "E", "E", "E", "E", "I", "I", "I", "I",
    "D", "N", "O", "O", "O", "O", "O",  "",  "O", "U", "U", "U", "U", "Y", "Th", "ss",
    "a", "a", "a", "a", "a", "a", "ae", "c", "e", "e", "e", "e", "i", "i", "i", "i",
    "d", "n", "o", "o", "o", "o", "o",  "",  "o", "u", "u", "u", "u", "y", "th", "y",
};

// Latin Extended-A, U+0100-U+017F, without the accents.
constexpr std::array<const char*, 128> kLatinABase = {
    "A", "a", "A", "a", "A", "a", "C", "c", "C", "c", "C", "c", "C", "c", "D", "d",
    "D", "d", "E", "e", "E", "e", "E", "e", "E", "e", "E", "e", "G", "g", "G", "g",
    "G", "g", "G", "g", "H", "h", "H", "h", "I", "i", "I", "i", "I", "i", "I", "i",
    "I", "i", "IJ", "ij", "J", "j", "K", "k", "k", "L", "l", "L", "l", "L", "l", "L",
    "l", "L", "l", "N", "n", "N", "n", "N", "n", "n", "N", "n", "O", "o", "O", "o",
    "O", "o", "OE", "oe", "R", "r", "R", "r", "R", "r", "S", "s", "S", "s", "S", "s",
    "S", "s", "T", "t", "T", "t", "T", "t", "U", "u", "U", "u", "U", "u", "U", "u",
    "U", "u", "U", "u", "W", "w", "Y", "y", "Y", "Z", "z", "Z", "z", "Z", "z", "s",
};

// Stand-ins for characters CP437 lacks, other than accented letters; the
// values are CP437 bytes.
const std::unordered_map<char32_t, std::string_view>& stand_ins() {
  static const std::unordered_map<char32_t, std::string_view> table = {
      {0x00A6, "|"},    {0x00A8, "\""},   {0x00A9, "(C)"},  {0x00AD, ""},     {0x00AE, "(R)"},
      {0x00AF, "-"},    {0x00B3, "3"},    {0x00B4, "'"},    {0x00B8, ","},    {0x00B9, "1"},
      {0x00BE, "3/4"},  {0x00D7, "x"},    {0x02BC, "'"},    {0x02C6, "^"},    {0x02DC, "~"},
      {0x03B2, "\xE1"}, {0x03BC, "\xE6"}, {0x200B, ""},     {0x200C, ""},     {0x200D, ""},
      {0x2010, "-"},    {0x2011, "-"},    {0x2012, "-"},    {0x2013, "-"},    {0x2014, "-"},
      {0x2015, "-"},    {0x2018, "'"},    {0x2019, "'"},    {0x201A, "'"},    {0x201B, "'"},
      {0x201C, "\""},   {0x201D, "\""},   {0x201E, "\""},   {0x201F, "\""},   {0x2020, "+"},
      {0x2022, "\xF9"}, {0x2026, "..."},  {0x202F, " "},    {0x2032, "'"},    {0x2033, "\""},
      {0x2039, "<"},    {0x203A, ">"},    {0x203C, "!!"},   {0x2044, "/"},    {0x205F, " "},
      {0x2060, ""},     {0x20AC, "EUR"},  {0x2122, "(TM)"}, {0x2126, "\xEA"}, {0x2190, "<-"},
      {0x2192, "->"},   {0x2194, "<->"},  {0x21D2, "=>"},   {0x2211, "\xE4"}, {0x2212, "-"},
      {0x2215, "/"},    {0x3000, " "},    {0xFEFF, ""},
  };
  return table;
}

bool invisible(char32_t cp) {
  return (cp >= 0x0300 && cp <= 0x036F) ||  // combining accents
         (cp >= 0xFE00 && cp <= 0xFE0F);    // variation selectors
}

bool wide_space(char32_t cp) { return cp >= 0x2000 && cp <= 0x200A; }

// The byte whose glyph is cp, among the glyph bytes.
std::optional<std::uint8_t> twin(char32_t cp) {
  static const std::unordered_map<char32_t, std::uint8_t> table = [] {
    std::unordered_map<char32_t, std::uint8_t> t;
    for (int b = 0; b < 256; ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      if (glyph_byte(byte)) t.emplace(pc::cp437_to_unicode(byte), byte);
    }
    return t;
  }();
  const auto it = table.find(cp);
  if (it == table.end()) return std::nullopt;
  return it->second;
}

void append_cp437(std::string& out, char32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (const auto b = twin(cp)) {
    out += static_cast<char>(*b);
  } else if (const auto it = stand_ins().find(cp); it != stand_ins().end()) {
    out += it->second;
  } else if (const std::string_view base = latin_base(cp); !base.empty()) {
    out += base;
  } else if (wide_space(cp)) {
    out += ' ';
  } else if (!invisible(cp)) {
    out += '?';
  }
}

std::uint8_t byte_at(std::string_view s, std::size_t i) { return static_cast<std::uint8_t>(s[i]); }

// A UTF-8 lead byte: how many continuation bytes follow, its value bits and
// the least code point a sequence of that length may hold.
struct Lead {
  std::size_t extra;
  char32_t bits, least;
};

std::optional<Lead> lead_of(std::uint8_t b) {
  if (b >= 0xC2 && b <= 0xDF) return Lead{1, b & 0x1Fu, 0x80};
  if (b >= 0xE0 && b <= 0xEF) return Lead{2, b & 0x0Fu, 0x800};
  if (b >= 0xF0 && b <= 0xF4) return Lead{3, b & 0x07u, 0x10000};
  return std::nullopt;  // a continuation byte, C0, C1 or F5-FF
}

// The code point starting at i, and the index after it; nothing when the
// bytes there are not a well-formed UTF-8 sequence.
std::optional<std::pair<char32_t, std::size_t>> decode_at(std::string_view s, std::size_t i) {
  if (byte_at(s, i) < 0x80) return std::pair{char32_t{byte_at(s, i)}, i + 1};
  const auto lead = lead_of(byte_at(s, i));
  if (!lead || s.size() - i <= lead->extra) return std::nullopt;
  char32_t cp = lead->bits;
  // The continuation bytes, by pointer.
  const auto* c = reinterpret_cast<const std::uint8_t*>(s.data()) + i + 1;
  for (const std::uint8_t* const end = c + lead->extra; c != end; ++c) {
    if ((*c & 0xC0u) != 0x80u) return std::nullopt;
    cp = (cp << 6) | (*c & 0x3Fu);
  }
  if (cp < lead->least || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return std::nullopt;
  return std::pair{cp, i + 1 + lead->extra};
}

}  // namespace


std::string cp437_to_utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size() + cp437.size() / 8);
  append_cp437_as_utf8(out, cp437);
  return out;
}

namespace {

// Each byte as UTF-8: itself, or its glyph (three bytes at the most); four
// bytes are copied, the size says how many count.
struct Utf8Of {
  std::array<char, 4> bytes;
  std::uint8_t size;
};

const std::array<Utf8Of, 256>& utf8_of_bytes() {
  static const std::array<Utf8Of, 256> table = [] {
    std::array<Utf8Of, 256> t{};
    for (std::size_t b = 0; b < t.size(); ++b) {
      const auto byte = static_cast<std::uint8_t>(b);
      if (glyph_byte(byte)) {
        const std::string_view g = pc::cp437_utf8(byte);
        g.copy(t[b].bytes.data(), g.size());
        t[b].size = static_cast<std::uint8_t>(g.size());
      } else {
        t[b].bytes[0] = static_cast<char>(byte);
        t[b].size = 1;
      }
    }
    return t;
  }();
  return table;
}

constexpr std::size_t kBlock = 16;

// Bit k set when byte k of the block is a glyph byte.
unsigned glyph_bits(const std::uint8_t* block) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  const __m128i house_or_above = _mm_cmpeq_epi8(_mm_max_epu8(x, _mm_set1_epi8(0x7F)), x);
  const __m128i pilcrow_or_section =
      _mm_cmpeq_epi8(_mm_or_si128(x, _mm_set1_epi8(1)), _mm_set1_epi8(kSectionByte));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(house_or_above, pilcrow_or_section)));
#else
  unsigned bits = 0;
  for (std::size_t k = 0; k < kBlock; ++k) bits |= unsigned{glyph_byte(block[k])} << k;
  return bits;
#endif
}

// A block through the table at w; past the bytes written.
char* put_block(char* w, const std::uint8_t* block, const std::array<Utf8Of, 256>& utf8) {
  for (const std::uint8_t* const end = block + kBlock; block != end; ++block) {
    const Utf8Of& g = utf8[*block];
    std::memcpy(w, g.bytes.data(), g.bytes.size());
    w += g.size;
  }
  return w;
}

}  // namespace

void append_cp437_as_utf8(std::string& out, std::string_view cp437) {
  // Sixteen bytes at a time: a block without a glyph stays as it is and
  // goes in with the run it is part of (most text is ASCII); a block with
  // one goes through the table into a buffer, whole. A walk by pointer.
  const auto* const s = reinterpret_cast<const std::uint8_t*>(cp437.data());
  const std::uint8_t* const end = s + cp437.size();
  const std::uint8_t* const blocks_end = end - cp437.size() % kBlock;
  const std::array<Utf8Of, 256>& utf8 = utf8_of_bytes();
  // What is written is out, then buf up to w, then the run from `run` to p.
  std::array<char, 16 * kBlock * 3 + 4> buf;
  char* const buf_full = buf.data() + (buf.size() - kBlock * 3 - 4);
  char* w = buf.data();
  const std::uint8_t* run = s;
  const auto flush = [&out, &buf](char* upto) {
    out.append(buf.data(), static_cast<std::size_t>(upto - buf.data()));
    return buf.data();
  };
  // The buffer and the plain run before a block with a glyph at `at`.
  const auto catch_up = [&](const std::uint8_t* at) {
    if (run == at) return;
    w = flush(w);
    out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(at - run));
  };
  const std::uint8_t* p = s;
  for (; p != blocks_end; p += kBlock) {
    if (glyph_bits(p) == 0) continue;
    catch_up(p);
    w = put_block(w, p, utf8);
    run = p + kBlock;
    if (w > buf_full) w = flush(w);
  }
  if (p != end) {
    // The last bytes in a block of their own, NULs after them (each one
    // byte of UTF-8, taken off again).
    const auto left = static_cast<std::size_t>(end - p);
    std::array<std::uint8_t, kBlock> last{};
    std::memcpy(last.data(), p, left);
    if (glyph_bits(last.data()) != 0) {
      catch_up(p);
      w = put_block(w, last.data(), utf8) - (kBlock - left);
      run = end;
    }
  }
  flush(w);
  out.append(reinterpret_cast<const char*>(run), static_cast<std::size_t>(end - run));
}

std::optional<std::pair<char32_t, std::size_t>> utf8_code_point_at(std::string_view text,
                                                                    std::size_t i) {
  return decode_at(text, i);
}

std::optional<std::u32string> utf8_code_points(std::string_view text) {
  std::u32string out;
  out.reserve(text.size());
  for (std::size_t i = 0; i < text.size();) {
    const auto next = decode_at(text, i);
    if (!next) return std::nullopt;
    out += next->first;
    i = next->second;
  }
  return out;
}

#if defined(__SSE2__)
namespace {

__m128i bytes_at_least(__m128i x, std::uint8_t c) {
  return _mm_cmpeq_epi8(_mm_max_epu8(x, _mm_set1_epi8(static_cast<char>(c))), x);
}
__m128i bytes_at_most(__m128i x, std::uint8_t c) {
  return _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(static_cast<char>(c))), x);
}
__m128i bytes_equal(__m128i x, std::uint8_t c) {
  return _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(c)));
}

// The bytes of a block that break UTF-8, given the block before it: a byte
// that is never in it, a continuation byte where none is due or another
// byte where one is, and a second byte that makes an overlong form, a
// surrogate or a code point past U+10FFFF.
__m128i utf8_errors(__m128i x, __m128i before) {
  // The byte one, two and three places back.
  const __m128i back1 = _mm_or_si128(_mm_slli_si128(x, 1), _mm_srli_si128(before, 15));
  const __m128i back2 = _mm_or_si128(_mm_slli_si128(x, 2), _mm_srli_si128(before, 14));
  const __m128i back3 = _mm_or_si128(_mm_slli_si128(x, 3), _mm_srli_si128(before, 13));
  const __m128i never = _mm_or_si128(bytes_at_least(x, 0xF5),
                                     _mm_and_si128(bytes_at_least(x, 0xC0), bytes_at_most(x, 0xC1)));
  const __m128i continuation = _mm_and_si128(bytes_at_least(x, 0x80), bytes_at_most(x, 0xBF));
  const __m128i due = _mm_or_si128(_mm_or_si128(bytes_at_least(back1, 0xC0), bytes_at_least(back2, 0xE0)),
                                   bytes_at_least(back3, 0xF0));
  const __m128i second =
      _mm_or_si128(_mm_or_si128(_mm_and_si128(bytes_equal(back1, 0xE0), bytes_at_most(x, 0x9F)),
                                _mm_and_si128(bytes_equal(back1, 0xED), bytes_at_least(x, 0xA0))),
                   _mm_or_si128(_mm_and_si128(bytes_equal(back1, 0xF0), bytes_at_most(x, 0x8F)),
                                _mm_and_si128(bytes_equal(back1, 0xF4), bytes_at_least(x, 0x90))));
  return _mm_or_si128(_mm_or_si128(never, _mm_xor_si128(continuation, due)), second);
}

}  // namespace
#endif

bool is_utf8(std::string_view text) {
#if defined(__SSE2__)
  // Sixteen bytes at a time, each block with the three bytes before it;
  // the last bytes in a block of their own with NULs after them, and a
  // block of NULs after all (a NUL is a whole code point, and no byte a
  // sequence cut short waits for).
  const std::size_t n = text.size();
  __m128i before = _mm_setzero_si128(), errors = _mm_setzero_si128();
  std::size_t i = 0;
  for (; n - i >= 16; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(text.data() + i));
    errors = _mm_or_si128(errors, utf8_errors(x, before));
    before = x;
  }
  if (const std::size_t left = n - i; left > 0) {
    std::array<char, 16> last{};
    std::memcpy(last.data(), text.data() + i, left);
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(last.data()));
    errors = _mm_or_si128(errors, utf8_errors(x, before));
    before = x;
  }
  errors = _mm_or_si128(errors, utf8_errors(_mm_setzero_si128(), before));
  return _mm_movemask_epi8(errors) == 0;
#else
  for (std::size_t i = 0; i < text.size();) {
    const auto next = decode_at(text, i);
    if (!next) return false;
    i = next->second;
  }
  return true;
#endif
}

std::string utf8_to_cp437(std::string_view text) {
  const auto code_points = utf8_code_points(text);
  if (!code_points) return std::string(text);
  std::string out;
  out.reserve(text.size());
  for (const char32_t cp : *code_points) append_cp437(out, cp);
  return out;
}

std::string_view latin_base(char32_t cp) {
  if (cp >= 0x00C0 && cp <= 0x00FF) return kLatin1Base[cp - 0x00C0];
  if (cp >= 0x0100 && cp <= 0x017F) return kLatinABase[cp - 0x0100];
  return {};
}

std::string to_editor(std::string_view cp437) {
  std::string lines;
  lines.reserve(cp437.size());
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    if (cp437[i] == kCR) {
      const std::size_t run_end = cp437.find_first_not_of(kCR, i);
      if (run_end != std::string_view::npos && cp437[run_end] == kLF) {
        lines += kLF;
        i = run_end;
        continue;
      }
    }
    lines += cp437[i];
  }
  return cp437_to_utf8(lines);
}

std::string from_editor(std::string_view edited) {
  const std::string text = utf8_to_cp437(edited);
  std::string out;
  out.reserve(text.size() + text.size() / 16);
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == kLF && (i == 0 || text[i - 1] != kCR)) out += kCR;
    out += text[i];
  }
  return out;
}

bool utf8_wanted(const char* charset_env, const char* codeset) {
  if (charset_env && ::strcasecmp(charset_env, "cp437") == 0) return false;
  return codeset && (::strcasecmp(codeset, "UTF-8") == 0 || ::strcasecmp(codeset, "UTF8") == 0);
}

bool locale_is_utf8() {
  // newlocale rather than setlocale: the same codeset, without changing the
  // process's locale (its ctype rules stay as the rest of the program has them).
  // The codeset is looked up again only when a variable that picks it changes.
  static constexpr std::array<const char*, 4> kPicks = {"LC_ALL", "LC_CTYPE", "LANG", "LOCPATH"};
  struct Seen {
    bool known = false;
    std::array<std::optional<std::string>, kPicks.size()> picks;
    std::optional<std::string> codeset;
  };
  thread_local Seen seen;
  bool same = seen.known;
  for (std::size_t k = 0; k < kPicks.size(); ++k) {
    const char* v = std::getenv(kPicks[k]);
    std::optional<std::string>& was = seen.picks[k];
    if (v ? was && *was == v : !was) continue;
    same = false;
    was = v ? std::optional<std::string>(v) : std::nullopt;
  }
  if (!same) {
    const locale_t env = ::newlocale(LC_CTYPE_MASK, "", static_cast<locale_t>(nullptr));
    const char* codeset = env ? ::nl_langinfo_l(CODESET, env) : nullptr;
    seen.codeset = codeset ? std::optional<std::string>(codeset) : std::nullopt;
    if (env) ::freelocale(env);
    seen.known = true;
  }
  return utf8_wanted(std::getenv("QUILLPAK_CHARSET"), seen.codeset ? seen.codeset->c_str() : nullptr);
}
