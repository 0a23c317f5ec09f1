// The message window's cursor over a body.
#include "reader/format/body_cursor.hpp"

#include <algorithm>
#include <array>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

int centring_spaces(std::span<const std::uint8_t> body, std::size_t mark) {
  long count = 0;
  for (std::size_t i = mark; i < body.size(); ++i) {
    const std::uint8_t c = body[i];
    if (c == '\r' || (i + 1 < body.size() && body[i + 1] == '\n')) break;
    count += c == 3 ? -1 : 1;
  }
  return count >= kWindowColumns ? 0 : static_cast<int>((kWindowColumns - count) / 2);
}

void BodyCursor::advance(int cells) {
  for (; cells > 0; --cells) {
    if (++col_ > kWindowColumns) {
      col_ = 1;
      ++row_;
    }
  }
}

void BodyCursor::step() {
  if (at_end()) return;
  switch (body_byte(body_, at_)) {
    case BodyByte::colour: ++at_; break;  // and its digit, below
    case BodyByte::centre: advance(centring_spaces(body_, at_)); break;
    case BodyByte::line_feed:
      ++row_;
      col_ = 1;
      ++line_feeds_;
      break;
    case BodyByte::tab:
      do advance(1);
      while (col_ % 10 != 0 && col_ != 1);
      break;
    case BodyByte::glyph: advance(1); break;
    case BodyByte::hidden: break;
  }
  ++at_;
}

namespace {

// The bytes that are glyphs unless a line feed follows them.
constexpr std::array<bool, 256> kGlyphBytes = [] {
  std::array<bool, 256> t{};
  for (int c = 0; c < 256; ++c) t[static_cast<std::size_t>(c)] = c > 3 && c != 8 && c != '\t' && c != '\n' && c != '\r';
  return t;
}();

}  // namespace

// The glyphs from index() on, up to the first byte that is anything else
// (at least one when index() is a glyph).
std::size_t BodyCursor::glyph_run() const {
  const std::uint8_t* b = body_.data();
  const std::size_t n = body_.size();
  std::size_t i = at_;
  while (i + 1 < n && kGlyphBytes[b[i]] && b[i + 1] != '\n') ++i;
  if (i + 1 == n && kGlyphBytes[b[i]]) ++i;
  return i - at_;
}

void BodyCursor::to_end() {
  const std::uint8_t* b = body_.data();
  const std::size_t n = body_.size();
  while (at_ < n) {
    const std::uint8_t c = b[at_];
    if (at_ + 1 < n && b[at_ + 1] == '\n') {  // before a line feed: hidden
      ++at_;
    } else if (c == '\n') {
      ++row_;
      col_ = 1;
      ++line_feeds_;
      ++at_;
    } else if (kGlyphBytes[c]) {
      // Each glyph is a cell; the cursor wraps after column 80.
      const std::size_t run = glyph_run();
      const long cells = col_ - 1 + static_cast<long>(run);
      row_ += cells / kWindowColumns;
      col_ = static_cast<int>(cells % kWindowColumns) + 1;
      at_ += run;
    } else {
      step();
    }
  }
}

namespace {

// The first byte from `pos` on where the header box's line loop stops or
// takes a colour code: a CR, a colour code byte or the byte before an LF.
std::size_t next_stop(std::span<const std::uint8_t> body, std::size_t pos) {
  const std::size_t n = body.size();
#if defined(__SSE2__)
  const __m128i cr = _mm_set1_epi8('\r'), lf = _mm_set1_epi8('\n'), colour = _mm_set1_epi8(3);
  for (; pos + 17 <= n; pos += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(body.data() + pos));
    const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(body.data() + pos + 1));
    const __m128i stop = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x, colour)),
                                      _mm_cmpeq_epi8(x1, lf));
    if (const int bits = _mm_movemask_epi8(stop)) return pos + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
  }
#endif
  for (; pos < n; ++pos) {
    if (body[pos] == '\r' || body[pos] == 3 || (pos + 1 < n && body[pos + 1] == '\n')) return pos;
  }
  return n;
}

// One line of the header box from `pos`, as the box prints it: up to a CR
// or the byte before an LF; a colour code takes its digit and the byte
// after the digit with it, unlooked at. The position after the line.
std::size_t line_end(std::span<const std::uint8_t> body, std::size_t pos) {
  while (pos < body.size()) {
    pos = next_stop(body, pos);
    if (pos >= body.size() || body[pos] != 3 || (pos + 1 < body.size() && body[pos + 1] == '\n')) return pos;
    pos += 3;
  }
  return pos;
}

}  // namespace

BodyParts body_parts(std::span<const std::uint8_t> body) {
  const std::size_t sender_end = line_end(body, 0);
  // The CR LF after the sender's line is passed over unlooked at.
  const std::size_t text_start = line_end(body, sender_end + 2);
  return {std::min(sender_end, body.size()), std::min(text_start, body.size())};
}

long match_row(std::span<const std::uint8_t> body, std::size_t offset) {
  BodyCursor cursor(body, body_parts(body).text_start);
  while (!cursor.at_end() && cursor.index() < offset) cursor.step();
  return cursor.row() - 1;
}
