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
// glyph's lower case is looked up once, for all runs.
bool same_letter(std::uint8_t a, std::uint8_t b) {
  static const std::array<wint_t, 256> lower = [] {
    std::array<wint_t, 256> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
      t[i] = towlower_l(static_cast<wint_t>(pc::cp437_to_unicode(static_cast<std::uint8_t>(i))), utf8());
    }
    return t;
  }();
  const auto ga = static_cast<wint_t>(pc::cp437_to_unicode(a));
  const auto gb = static_cast<wint_t>(pc::cp437_to_unicode(b));
  return a == b || (ga != gb && lower[a] == lower[b]);
}

// Offsets of the bytes the window writes, walked as rendering does: a line
// end first, then a colour code with its digit, then the bytes that write
// nothing.
std::vector<std::size_t> text_offsets(std::span<const std::uint8_t> b) {
  std::vector<std::size_t> out;
  out.reserve(b.size());
  for (std::size_t i = 0; i < b.size(); ++i) {
    const std::uint8_t c = b[i];
    if (c == '\r' || (i + 1 < b.size() && b[i + 1] == '\n')) continue;
    if (c == 3) {
      ++i;
    } else if (c != 0 && c != 1 && c != 2 && c != 8) {
      out.push_back(i);
    }
  }
  return out;
}

std::optional<TextMatch> reference(std::span<const std::uint8_t> hay, std::span<const std::uint8_t> needle) {
  const std::vector<std::size_t> text = text_offsets(hay);
  if (needle.empty() || needle.size() > text.size()) return std::nullopt;
  for (std::size_t s = 0; s + needle.size() <= text.size(); ++s) {
    std::size_t k = 0;
    while (k < needle.size() && same_letter(hay[text[s + k]], needle[k])) ++k;
    if (k == needle.size()) return TextMatch{text[s], text[s + k - 1] + 1};
  }
  return std::nullopt;
}

// The byte-by-byte test at every offset of the body.
std::vector<std::size_t> candidates(const TextMatcher& m, std::span<const std::uint8_t> body) {
  std::vector<std::size_t> out;
  for (std::size_t j = 0; j < body.size(); ++j) {
    if (m.candidate(body, j)) out.push_back(j);
  }
  return out;
}

// The candidates of body[begin, end) as each kernel finds them, against
// the byte-by-byte test (`all`, candidates(m, body): the test looks at the
// body, not at the range).
void check_kernels(const TextMatcher& m, std::span<const std::uint8_t> body, std::size_t begin,
                   std::size_t end, std::span<const std::size_t> all) {
  const auto first = std::lower_bound(all.begin(), all.end(), begin);
  const std::span<const std::size_t> want(first, std::lower_bound(first, all.end(), end));
  std::vector<std::size_t> got;
  got.reserve(want.size());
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
  const std::vector<std::size_t> all = candidates(matcher, body);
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
