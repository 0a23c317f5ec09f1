// Case-insensitive search over the text bytes of CP437 bytes: matches are
// compared 16 bytes at a time where the bytes are plain text, and byte by
// byte where a byte may draw nothing.
#include "reader/format/text_match.hpp"

#include <algorithm>
#include <array>
#include <string_view>

#include "platform/pc/cp437.hpp"
#include "reader/format/body_cursor.hpp"
#include "reader/format/candidate_scan.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// Simple lower case of the code points the glyph table holds.
char32_t lower_case(char32_t u) {
  const bool ascii = u >= U'A' && u <= U'Z';
  const bool latin1 = u >= 0xC0 && u <= 0xDE && u != 0xD7;   // À..Þ but ×
  const bool greek = u >= 0x391 && u <= 0x3A9 && u != 0x3A2;  // Α..Ω
  return ascii || latin1 || greek ? u + 0x20 : u;
}

struct FoldTable {
  std::array<std::uint8_t, 256> fold;   // to the lower case byte
  std::array<std::uint8_t, 256> other;  // to the other case, or itself
};

// Two bytes are one letter in two cases when their glyphs differ and have
// the same lower case (0x00 and 0x20 share a glyph, and are not letters).
FoldTable build_fold_table() {
  FoldTable t{};
  const auto glyph = [](std::size_t b) { return pc::cp437_to_unicode(static_cast<std::uint8_t>(b)); };
  for (std::size_t b = 0; b < 256; ++b) t.fold[b] = t.other[b] = static_cast<std::uint8_t>(b);
  for (std::size_t a = 0; a < 256; ++a) {
    for (std::size_t c = a + 1; c < 256; ++c) {
      if (glyph(a) == glyph(c) || lower_case(glyph(a)) != lower_case(glyph(c))) continue;
      const auto lower = static_cast<std::uint8_t>(lower_case(glyph(a)) == glyph(a) ? a : c);
      t.fold[a] = t.fold[c] = lower;
      t.other[a] = static_cast<std::uint8_t>(c);
      t.other[c] = static_cast<std::uint8_t>(a);
    }
  }
  return t;
}

const FoldTable& fold_table() {
  static const FoldTable table = build_fold_table();
  return table;
}

// Bytes the window never shows as text, whatever comes around them.
bool never_text(std::uint8_t b) { return b == 0 || b == 1 || b == 2 || b == 3 || b == 8 || b == '\r'; }

// Whether hay[i] is the digit of a colour code: an odd run of colour code
// bytes right before it pairs up into codes and digits, and its last one
// takes hay[i]; a colour code byte right before an LF takes nothing.
bool is_colour_digit(std::span<const std::uint8_t> hay, std::size_t i) {
  std::size_t run = 0;
  while (run < i && hay[i - 1 - run] == 3) ++run;
  return run % 2 == 1 && hay[i] != '\n';
}

bool text_at(std::span<const std::uint8_t> hay, std::size_t i) {
  return is_text(body_byte(hay, i)) && !is_colour_digit(hay, i);
}

// How often a (folded) byte is met in mail text, per thousand bytes,
// roughly: English letters, spaces, digits, punctuation.
double frequency(std::uint8_t b) {
  static constexpr double kLetters[26] = {65, 12, 22, 34, 100, 18, 16, 49, 56, 1, 6, 32, 19,
                                          54, 60, 15, 1,  48, 50, 72, 22, 8,  19, 1, 16, 1};
  if (b >= 'a' && b <= 'z') return kLetters[b - 'a'];
  if (b == ' ') return 180;
  if (b == '\n') return 20;
  if (b == '.' || b == ',') return 10;
  if (b >= '0' && b <= '9') return 5;
  return b < 0x80 ? 2 : 1;
}

constexpr std::size_t kLanes = 16;

#if defined(__SSE2__)
using Bytes = __m128i;

Bytes load(const std::uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const Bytes*>(p)); }
Bytes splat(std::uint8_t b) { return _mm_set1_epi8(static_cast<char>(b)); }
Bytes either(Bytes x, Bytes a, Bytes b) { return _mm_or_si128(_mm_cmpeq_epi8(x, a), _mm_cmpeq_epi8(x, b)); }
// Bytes up to CR: the ones that may draw nothing (and tab and LF).
Bytes control(Bytes x) { return _mm_cmpeq_epi8(_mm_min_epu8(x, splat('\r')), x); }
std::uint32_t bits(Bytes x) { return static_cast<std::uint32_t>(_mm_movemask_epi8(x)); }
#endif

}  // namespace

std::uint8_t fold_cp437(std::uint8_t b) { return fold_table().fold[b]; }

TextMatcher::TextMatcher(std::span<const std::uint8_t> needle) {
  const FoldTable& t = fold_table();
  fold_ = t.fold.data();
  for (const std::uint8_t b : needle) {
    if (never_text(b)) return;
  }
  size_ = needle.size();
  lower_.assign(size_ + kLanes, 0);
  upper_.assign(size_ + kLanes, 0);
  for (std::size_t k = 0; k < size_; ++k) {
    lower_[k] = t.fold[needle[k]];
    upper_[k] = t.other[lower_[k]];
  }
  // The rarest pair, its first byte weighing most (it alone is sought
  // first); the earliest of equals.
  double best = 1e300;
  for (std::size_t k = 0; k + 1 < size_; ++k) {
    const double score = frequency(lower_[k]) * frequency(lower_[k]) * frequency(lower_[k + 1]);
    if (score < best) {
      best = score;
      anchor_ = k;
    }
  }
  for (std::size_t k = 0; k < 3 && anchor_ + k < size_; ++k) {
    anchor_bytes_.lower[k] = lower_[anchor_ + k];
    anchor_bytes_.upper[k] = upper_[anchor_ + k];
  }
  anchor_bytes_.left = size_ - anchor_;
}

bool TextMatcher::candidate(std::span<const std::uint8_t> hay, std::size_t j) const {
  if (size_ == 0 || j >= hay.size()) return false;
  // The anchor's bytes from j on, as far as the haystack holds them. A
  // byte that may be other than plain text (up to CR, or before an LF)
  // leaves what follows it unknown.
  const Anchor& a = anchor_bytes_;
  const std::uint8_t* const p = hay.data() + j;
  const std::size_t have = hay.size() - j;
  const auto is = [&a](std::uint8_t b, std::size_t k) { return b == a.lower[k] || b == a.upper[k]; };
  if (!is(p[0], 0)) return false;
  if (a.left == 1) return true;
  if (have == 1) return false;
  if (p[1] <= '\r' || (have > 2 && p[2] == '\n')) return true;
  if (!is(p[1], 1)) return false;
  if (a.left == 2) return true;
  if (have == 2) return false;
  return p[2] <= '\r' || (have > 3 && p[3] == '\n') || is(p[2], 2);
}

std::optional<TextMatch> TextMatcher::match_around(std::span<const std::uint8_t> hay, std::size_t j) const {
  if (size_ == 0 || j >= hay.size() || !text_at(hay, j)) return std::nullopt;
  // Back over the text bytes before the anchor to where the match begins.
  std::size_t i = j;
  for (std::size_t k = anchor_; k > 0; --k) {
    do {
      if (i == 0) return std::nullopt;
      --i;
    } while (!text_at(hay, i));
    if (fold_[hay[i]] != lower_[k - 1]) return std::nullopt;
  }
  return match_at(hay, i);
}

std::optional<TextMatch> TextMatcher::match_at(std::span<const std::uint8_t> hay, std::size_t i) const {
  const std::size_t n = hay.size();
  if (size_ == 0 || i >= n || !text_at(hay, i) || fold_[hay[i]] != lower_[0]) return std::nullopt;
  std::size_t j = i + 1;
  for (std::size_t k = 1; k < size_;) {
#if defined(__SSE2__)
    // Up to 16 bytes at once while they are plain text.
    if (j + kLanes + 1 <= n) {
      const Bytes x = load(hay.data() + j);
      const std::uint32_t equal = bits(either(x, load(lower_.data() + k), load(upper_.data() + k)));
      const std::size_t left = std::min(size_ - k, kLanes);
      const std::uint32_t want = left == kLanes ? 0xFFFFu : (1u << left) - 1;
      const std::uint32_t unsure =
          bits(_mm_or_si128(control(x), _mm_cmpeq_epi8(load(hay.data() + j + 1), splat('\n')))) & want;
      const std::size_t plain = unsure == 0 ? left : static_cast<std::size_t>(__builtin_ctz(unsure));
      if ((~equal & want & ((std::uint32_t{1} << plain) - 1)) != 0) return std::nullopt;
      j += plain;
      k += plain;
      if (k == size_) break;
    }
#endif
    if (j >= n) return std::nullopt;
    const BodyByte kind = body_byte(hay, j);
    if (kind == BodyByte::colour) {
      j += 2;
    } else if (!is_text(kind)) {
      ++j;
    } else if (fold_[hay[j]] == lower_[k]) {
      ++j;
      ++k;
    } else {
      return std::nullopt;
    }
  }
  return TextMatch{i, j};
}

std::optional<TextMatch> TextMatcher::find(std::span<const std::uint8_t> haystack) const {
  CandidateScan scan(*this, haystack);
  for (std::size_t j = scan.next(); j < haystack.size(); j = scan.next()) {
    if (auto m = match_around(haystack, j)) return m;
  }
  return std::nullopt;
}

std::optional<TextMatch> find_text(std::span<const std::uint8_t> haystack,
                                   std::span<const std::uint8_t> needle) {
  return TextMatcher(needle).find(haystack);
}
