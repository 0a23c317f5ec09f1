// The message window's cursor over a body.
#include "reader/format/body_cursor.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

std::size_t line_end_from(std::span<const std::uint8_t> body, std::size_t from) {
  const std::size_t n = body.size();
  const std::uint8_t* const b = body.data();
  const auto first = [&](std::uint8_t c, std::size_t at, std::size_t end) {
    if (at >= end) return end;
    const void* hit = std::memchr(b + at, c, end - at);
    return hit ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - b) : end;
  };
  const std::size_t lf = first('\n', from + 1, n);
  const std::size_t stop = lf == n ? n : lf - 1;
  return first('\r', from, stop);
}

int centring_spaces(std::span<const std::uint8_t> body, std::size_t mark) {
  const std::uint8_t* const b = body.data();
  const std::size_t stop = line_end_from(body, mark);
  // Every byte of it is a column but a colour code, which takes one back.
  long count = mark < stop ? static_cast<long>(stop - mark) : 0;
  if (mark < stop) {
    const std::uint8_t* const last = b + stop;
    for (const std::uint8_t* p = b + mark;
         (p = static_cast<const std::uint8_t*>(std::memchr(p, 3, static_cast<std::size_t>(last - p)))) != nullptr; ++p) {
      count -= 2;
    }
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

// Sixteen bytes at a time where the byte after them is in the body too: one
// test a block rather than a few a byte.
std::size_t glyph_run(std::span<const std::uint8_t> body, std::size_t from, std::size_t most) {
  const std::uint8_t* const start = body.data() + from;
  const std::uint8_t* const end = body.data() + body.size();
  const std::uint8_t* const stop = most < body.size() - from ? start + most : end;
  const std::uint8_t* p = start;
  if (p == stop) return 0;
#if defined(__SSE2__)
  // Blocks whose following byte can be read: up to one before the end.
  const std::uint8_t* const blocks_end = stop < end ? stop : end - 1;
  const __m128i three = _mm_set1_epi8(3), nine = _mm_set1_epi8(9), one = _mm_set1_epi8(1),
                lf = _mm_set1_epi8('\n'), cr = _mm_set1_epi8('\r');
  for (; p + 16 <= blocks_end; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    // 0 to 3, backspace and tab, LF, CR, and the byte before an LF.
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, three), x);
    const __m128i bs_tab = _mm_cmpeq_epi8(_mm_or_si128(x, one), nine);
    const __m128i ends = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, lf), _mm_cmpeq_epi8(x, cr)),
                                      _mm_cmpeq_epi8(x1, lf));
    const __m128i other = _mm_or_si128(_mm_or_si128(low, bs_tab), ends);
    if (const int bits = _mm_movemask_epi8(other)) {
      return static_cast<std::size_t>(p - start) + static_cast<std::size_t>(__builtin_ctz(static_cast<unsigned>(bits)));
    }
  }
#endif
  for (; p != stop; ++p) {
    if (!kGlyphBytes[*p] || (p + 1 != end && p[1] == '\n')) break;
  }
  return static_cast<std::size_t>(p - start);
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
      const std::size_t run = glyph_run(body_, at_, n - at_);
      const long cells = col_ - 1 + static_cast<long>(run);
      row_ += cells / kWindowColumns;
      col_ = static_cast<int>(cells % kWindowColumns) + 1;
      at_ += run;
    } else {
      step();
    }
  }
}

std::size_t BodyCursor::steps(std::size_t most, long row) {
  const std::size_t n = body_.size();
  const std::uint8_t* const b = body_.data();
  if (at_ >= n || most <= 1 || row_ >= row || !kGlyphBytes[b[at_]] || (at_ + 1 < n && b[at_ + 1] == '\n')) {
    step();
    return 1;
  }
  const std::size_t run = glyph_run(body_, at_, most);
  std::size_t taken = 0;
  // A cursor outside the columns takes its glyphs one by one until it is back in them.
  while (taken < run && row_ < row && (col_ < 1 || col_ > kWindowColumns)) {
    advance(1);
    ++taken;
  }
  if (taken < run && row_ < row) {
    // Each glyph is a cell; the cursor wraps after column 80.
    const long to_row = kWindowColumns * (row - row_) - (col_ - 1);
    const long glyphs = std::min(static_cast<long>(run - taken), to_row);
    const long cells = col_ - 1 + glyphs;
    row_ += cells / kWindowColumns;
    col_ = static_cast<int>(cells % kWindowColumns) + 1;
    taken += static_cast<std::size_t>(glyphs);
  }
  at_ += taken;
  return taken;
}

std::size_t count_line_feeds(std::span<const std::uint8_t> body) {
  const std::uint8_t* p = body.data();
  const std::size_t n = body.size();
  std::size_t i = 0, count = 0;
#if defined(__SSE2__)
  const __m128i lf = _mm_set1_epi8('\n');
  for (; i + 16 <= n; i += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + i));
    count += static_cast<std::size_t>(__builtin_popcount(static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, lf)))));
  }
#endif
  for (; i < n; ++i) count += p[i] == '\n';
  return count;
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
