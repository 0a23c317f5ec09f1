// A search text against a body: the matcher's answer against a slow
// reference, the window's text walked as rendering walks it and case taken
// from the C library's Unicode tables for the glyphs, in the whole body and
// in its window text searched within it; the candidates of every kernel;
// and the row of the match in the message window.
//
// Input: one byte of needle length (up to 32), the needle, then the body.
#include <locale.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cwctype>
#include <optional>
#include <span>
#include <vector>

#include "platform/pc/cp437.hpp"
#include "reader/format/body_cursor.hpp"
#include "reader/format/candidate_scan.hpp"
#include "reader/format/text_match.hpp"

namespace {

constexpr std::size_t kMaxNeedle = 32;
constexpr std::size_t kMaxBodyBytes = 8 * 1024;

locale_t utf8() {
  static const locale_t l = newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (l == static_cast<locale_t>(nullptr)) std::abort();
  return l;
}

// The same letter: the same byte, or two glyphs with one lower case. Each
// byte's glyph and its lower case are looked up once, for all runs.
bool same_letter(std::uint8_t a, std::uint8_t b) {
  struct Glyphs {
    std::array<wint_t, 256> glyph, lower;
  };
  static const Glyphs g = [] {
    Glyphs t{};
    for (std::size_t i = 0; i < t.glyph.size(); ++i) {
      t.glyph[i] = static_cast<wint_t>(pc::cp437_to_unicode(static_cast<std::uint8_t>(i)));
      t.lower[i] = towlower_l(t.glyph[i], utf8());
    }
    return t;
  }();
  return a == b || (g.glyph[a] != g.glyph[b] && g.lower[a] == g.lower[b]);
}

// Offsets of the bytes the window writes, walked as rendering does: a line
// end first, then a colour code with its digit, then the bytes that write
// nothing. Into out, in place of what it held.
void text_offsets(std::span<const std::uint8_t> b, std::vector<std::size_t>& out) {
  out.clear();
  for (std::size_t i = 0; i < b.size(); ++i) {
    const std::uint8_t c = b[i];
    if (c == '\r' || (i + 1 < b.size() && b[i + 1] == '\n')) continue;
    if (c == 3) {
      ++i;
    } else if (c != 0 && c != 1 && c != 2 && c != 8) {
      out.push_back(i);
    }
  }
}

std::optional<TextMatch> reference(std::span<const std::uint8_t> hay, std::span<const std::uint8_t> needle) {
  static std::vector<std::size_t> text;  // its room kept from run to run
  text_offsets(hay, text);
  if (needle.empty() || needle.size() > text.size()) return std::nullopt;
  for (std::size_t s = 0; s + needle.size() <= text.size(); ++s) {
    std::size_t k = 0;
    while (k < needle.size() && same_letter(hay[text[s + k]], needle[k])) ++k;
    if (k == needle.size()) return TextMatch{text[s], text[s + k - 1] + 1};
  }
  return std::nullopt;
}

// The byte-by-byte test at every offset of the body, into out.
void candidates(const TextMatcher& m, std::span<const std::uint8_t> body, std::vector<std::size_t>& out) {
  out.clear();
  for (std::size_t j = 0; j < body.size(); ++j) {
    if (m.candidate(body, j)) out.push_back(j);
  }
}

// The candidates of body[begin, end) as each kernel finds them, against
// the byte-by-byte test (`all`, candidates(m, body): the test looks at the
// body, not at the range).
void check_kernels(const TextMatcher& m, std::span<const std::uint8_t> body, std::size_t begin,
                   std::size_t end, std::span<const std::size_t> all) {
  const auto first = std::lower_bound(all.begin(), all.end(), begin);
  const std::span<const std::size_t> want(first, std::lower_bound(first, all.end(), end));
  static std::vector<std::size_t> got;  // its room kept from run to run
  for (const ScanKernel k : {ScanKernel::widest, ScanKernel::sse2, ScanKernel::bytes}) {
    CandidateScan scan(m, body, begin, end, k);
    got.clear();
    for (std::size_t j = scan.next(); j < end; j = scan.next()) got.push_back(j);
    if (!std::ranges::equal(got, want)) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  if (in.empty()) return 0;
  const std::size_t n = std::min<std::size_t>(in[0], kMaxNeedle);
  if (in.size() - 1 < n || in.size() - 1 - n > kMaxBodyBytes) return 0;
  const std::span<const std::uint8_t> needle = in.subspan(1, n);
  const std::span<const std::uint8_t> body = in.subspan(1 + n);

  const TextMatcher matcher(needle);
  const std::optional<TextMatch> got = matcher.find(body);
  if (got != reference(body, needle)) std::abort();
  if (find_text(body, needle) != got) std::abort();

  const BodyParts parts = body_parts(body);
  if (parts.sender_end > body.size() || parts.text_start > body.size()) std::abort();
  static std::vector<std::size_t> all;  // its room kept from run to run
  candidates(matcher, body, all);
  check_kernels(matcher, body, 0, body.size(), all);
  check_kernels(matcher, body, parts.text_start, body.size(), all);
  // A part searched within the whole, as the file search does it.
  const auto text = body.subspan(parts.text_start);
  std::optional<TextMatch> in_part;
  CandidateScan scan(matcher, body, parts.text_start, body.size());
  for (std::size_t j = scan.next(); j < body.size() && !in_part; j = scan.next()) {
    in_part = matcher.match_around(text, j - parts.text_start);
  }
  if (in_part != reference(text, needle)) std::abort();
  if (got) {
    // Rows grow with the offset, and the match's row is one rendering reaches.
    const long row = match_row(body, got->begin);
    if (row < 0 || row > match_row(body, body.size())) std::abort();
    if (got->begin > 0 && match_row(body, got->begin - 1) > row) std::abort();
  }
  return 0;
}
