// The message window's cursor over a body.
#include "reader/format/body_cursor.hpp"

#include <algorithm>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

// line_end_from() for a byte of the body, from before end.
const std::uint8_t* line_end_at(const std::uint8_t* from, const std::uint8_t* end) {
  const std::uint8_t* const after = from + 1;
  const void* const lf = after != end ? std::memchr(after, '\n', static_cast<std::size_t>(end - after)) : nullptr;
  const std::uint8_t* const stop = lf ? static_cast<const std::uint8_t*>(lf) - 1 : end;
  const void* const cr = from != stop ? std::memchr(from, '\r', static_cast<std::size_t>(stop - from)) : nullptr;
  return cr ? static_cast<const std::uint8_t*>(cr) : stop;
}

}  // namespace

std::size_t line_end_from(std::span<const std::uint8_t> body, std::size_t from) {
  if (from >= body.size()) return body.size();
  const std::uint8_t* const b = body.data();
  return static_cast<std::size_t>(line_end_at(b + from, b + body.size()) - b);
}

std::size_t plain_run_end(std::span<const std::uint8_t> body, std::size_t from) {
  const std::size_t end = line_end_from(body, from);
  if (from >= end) return end;
  const void* colour = std::memchr(body.data() + from, 3, end - from);
  return colour ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(colour) - body.data()) : end;
}

namespace {

// The bytes c from p to end, which lie in the readable bytes from lo to hi:
// sixteen at a time, and the last few in a block of their own, so that no
// byte is looked at alone. That block is the sixteen readable bytes that
// end at end (or start at lo), or where fewer can be read, a copy.
std::size_t count_of(const std::uint8_t* p, const std::uint8_t* end, std::uint8_t c, const std::uint8_t* lo,
                     const std::uint8_t* hi) {
  std::size_t count = 0;
#if defined(__SSE2__)
  const __m128i wanted = _mm_set1_epi8(static_cast<char>(c));
  const auto hits = [&](const std::uint8_t* block) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, wanted)));
  };
  const std::uint8_t* const blocks_end = p + (static_cast<std::size_t>(end - p) & ~std::size_t{15});
  for (; p != blocks_end; p += 16) count += static_cast<std::size_t>(__builtin_popcount(hits(p)));
  if (p != end) {
    const auto n = static_cast<unsigned>(end - p);
    if (hi - lo >= 16) {
      const std::uint8_t* const block = end - lo >= 16 ? end - 16 : lo;
      const auto skip = static_cast<unsigned>(p - block);
      count += static_cast<std::size_t>(__builtin_popcount(hits(block) & (((1u << n) - 1) << skip)));
    } else {
      std::uint8_t last[16] = {};
      std::memcpy(last, p, n);
      count += static_cast<std::size_t>(__builtin_popcount(hits(last) & ((1u << n) - 1)));
    }
  }
#else
  (void)lo;
  (void)hi;
  for (; p != end; ++p) count += *p == c;
#endif
  return count;
}

// The colour code bytes in [from, to) of a body.
std::size_t colours_in(std::span<const std::uint8_t> body, const std::uint8_t* from, const std::uint8_t* to) {
  return from < to ? count_of(from, to, 3, body.data(), body.data() + body.size()) : 0;
}

// Every byte from the mark to the line's end is a column but a colour code,
// which takes one back.
int spaces_for(const std::uint8_t* mark, const std::uint8_t* stop, std::size_t colours) {
  const long count = mark < stop ? (stop - mark) - 2 * static_cast<long>(colours) : 0;
  return count >= kWindowColumns ? 0 : static_cast<int>((kWindowColumns - count) / 2);
}

}  // namespace

int centring_spaces(std::span<const std::uint8_t> body, std::size_t mark) {
  const std::size_t stop = line_end_from(body, mark);
  const std::uint8_t* const b = body.data();
  return spaces_for(b + mark, b + stop, mark < stop ? colours_in(body, b + mark, b + stop) : 0);
}

// A later mark before the line's end has the same line end: no CR lies
// between, and the first line feed after it is the same one.
int CentringMarks::spaces(std::span<const std::uint8_t> body, const std::uint8_t* mark) {
  if (stop_ != nullptr && mark_ <= mark && mark < stop_) {
    colours_ -= colours_in(body, mark_, mark);
  } else {
    stop_ = line_end_at(mark, body.data() + body.size());
    colours_ = colours_in(body, mark, stop_);
  }
  mark_ = mark;
  return spaces_for(mark, stop_, colours_);
}

// Inside the columns the cells wrap as a run of glyphs does; a cursor
// outside them goes a cell at a time.
void BodyCursor::advance(int cells) {
  if (cells > 0 && static_cast<unsigned>(col_) - 1 < unsigned{kWindowColumns}) {
    const long at = col_ - 1 + static_cast<long>(cells);
    row_ += at / kWindowColumns;
    col_ = static_cast<int>(at % kWindowColumns) + 1;
    return;
  }
  for (; cells > 0; --cells) {
    if (++col_ > kWindowColumns) {
      col_ = 1;
      ++row_;
    }
  }
}

// advance(1).
void BodyCursor::glyph() {
  if (static_cast<unsigned>(col_) - 1 < unsigned{kWindowColumns} - 1) {
    ++col_;
  } else {
    advance(1);
  }
}

// To the next column that is a multiple of ten, from the last one to the
// next row's first; a cursor outside the columns goes a cell at a time.
void BodyCursor::tab() {
  if (static_cast<unsigned>(col_) - 1 < unsigned{kWindowColumns} - 1) {
    col_ = (col_ / 10 + 1) * 10;
    return;
  }
  do advance(1);
  while (col_ % 10 != 0 && col_ != 1);
}

void BodyCursor::step() {
  const std::uint8_t* const p = at_;
  if (p == end_) return;
  const BodyByte kind = body_byte(p, end_);
  const std::uint8_t* const next = p + 1;
  switch (kind) {
    case BodyByte::colour:  // and its digit, which may lie past the end
      if (next == end_) {
        at_ = end_;
        past_ = 1;
        return;
      }
      at_ = next + 1;
      return;
    case BodyByte::centre: advance(marks_.spaces(body_, p)); break;
    case BodyByte::line_feed:
      ++row_;
      col_ = 1;
      ++line_feeds_;
      break;
    case BodyByte::tab: tab(); break;
    case BodyByte::glyph: glyph(); break;
    case BodyByte::hidden: break;
  }
  at_ = next;
}

namespace {

// What a run takes: glyphs; with them the window's text (line feeds and
// tabs); or the console's (NUL and backspace as well).
enum class Run { glyphs, window, console };

template <Run kRun>
constexpr bool in_run(std::uint8_t c) {
  if constexpr (kRun == Run::glyphs) return is_glyph_byte(c);
  if constexpr (kRun == Run::window) return c > 3 && c != 8 && c != '\r';
  return (c > 3 || c == 0) && c != '\r';
}

// Where the run from start ends, its line feeds added to line_feeds.
// Sixteen bytes at a time where the byte after them is in the body too: one
// test a block rather than a few a byte. No byte right before a line feed
// is in a run.
template <Run kRun>
const std::uint8_t* run_of(const std::uint8_t* start, const std::uint8_t* end, std::size_t most, int& line_feeds) {
  // A byte that starts no run is told at once.
  if (start == end || !in_run<kRun>(*start)) return start;
  const std::uint8_t* const stop = most < static_cast<std::size_t>(end - start) ? start + most : end;
  const std::uint8_t* p = start;
#if defined(__SSE2__)
  // Blocks whose following byte can be read: up to one before the end.
  const std::uint8_t* const blocks_end = stop < end ? stop : end - 1;
  const __m128i three = _mm_set1_epi8(3), nine = _mm_set1_epi8(9), one = _mm_set1_epi8(1),
                two = _mm_set1_epi8(2), bs = _mm_set1_epi8(8), lf = _mm_set1_epi8('\n'),
                cr = _mm_set1_epi8('\r');
  for (; p + 16 <= blocks_end; p += 16) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1));
    // CR and the byte before an LF; 1 to 3 (and more, below).
    __m128i other = _mm_or_si128(_mm_cmpeq_epi8(x, cr), _mm_cmpeq_epi8(x1, lf));
    const __m128i less_one = _mm_sub_epi8(x, one);
    other = _mm_or_si128(other, _mm_cmpeq_epi8(_mm_min_epu8(less_one, two), less_one));
    if constexpr (kRun == Run::glyphs) {
      // NUL, backspace and tab, LF.
      other = _mm_or_si128(other, _mm_cmpeq_epi8(_mm_min_epu8(x, three), x));
      other = _mm_or_si128(other, _mm_cmpeq_epi8(_mm_or_si128(x, one), nine));
      other = _mm_or_si128(other, _mm_cmpeq_epi8(x, lf));
    } else if constexpr (kRun == Run::window) {
      // NUL and backspace.
      other = _mm_or_si128(other, _mm_cmpeq_epi8(x, _mm_setzero_si128()));
      other = _mm_or_si128(other, _mm_cmpeq_epi8(x, bs));
    }
    const auto bits = static_cast<unsigned>(_mm_movemask_epi8(other));
    if constexpr (kRun != Run::glyphs) {
      // The line feeds before the first byte out of the run.
      const auto feeds = static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(x, lf)));
      line_feeds += __builtin_popcount(feeds & (bits - 1) & ~bits);
    }
    if (bits) return p + __builtin_ctz(bits);
  }
#endif
  for (; p != stop; ++p) {
    if (!in_run<kRun>(*p) || (p + 1 != end && p[1] == '\n')) break;
    if constexpr (kRun != Run::glyphs) line_feeds += *p == '\n';
  }
  return p;
}

// A glyph run's end (it has no line feeds).
const std::uint8_t* glyphs_end(const std::uint8_t* start, const std::uint8_t* end, std::size_t most) {
  int none = 0;
  return run_of<Run::glyphs>(start, end, most, none);
}

}  // namespace

const std::uint8_t* window_run_end(const std::uint8_t* p, const std::uint8_t* end, std::size_t most, int& line_feeds) {
  return run_of<Run::window>(p, end, most, line_feeds);
}

const std::uint8_t* console_run_end(const std::uint8_t* p, const std::uint8_t* end, std::size_t most, int& line_feeds) {
  return run_of<Run::console>(p, end, most, line_feeds);
}

#if defined(__SSE2__)
// Sixteen bytes at a time, where the byte after them is in the body too,
// up to the first colour code, tab or centring mark, which is taken next:
// glyphs, line feeds and hidden bytes move the cursor by counts. Between
// two line feeds of a block lie at most 14 glyphs, which cannot wrap. A
// cursor left of the columns goes by single steps. Where the blocks stopped.
const std::uint8_t* BodyCursor::blocks_to_end(const std::uint8_t* p, const std::uint8_t* end) {
  const __m128i one = _mm_set1_epi8(1), bs = _mm_set1_epi8(8), cr = _mm_set1_epi8('\r'),
                lf = _mm_set1_epi8('\n'), centre = _mm_set1_epi8(2), colour = _mm_set1_epi8(3),
                tabs = _mm_set1_epi8('\t');
  // Blocks up to the last byte, for a cursor in the columns or right of
  // them, which stays there.
  const std::uint8_t* const blocks_end = end - p > 16 && col_ >= 1 ? end - 16 : p;
  while (p < blocks_end) {
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
    const __m128i before_lf = _mm_cmpeq_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p + 1)), lf);
    const __m128i still = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(_mm_min_epu8(x, one), x), _mm_cmpeq_epi8(x, bs)),
                                       _mm_cmpeq_epi8(x, cr));
    const __m128i special = _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, centre), _mm_cmpeq_epi8(x, colour)),
                                         _mm_cmpeq_epi8(x, tabs));
    const __m128i feed = _mm_cmpeq_epi8(x, lf);
    // A bit a byte: 16 bits.
    const auto hidden = static_cast<std::uint16_t>(_mm_movemask_epi8(_mm_or_si128(before_lf, still)));
    const auto specials = static_cast<std::uint16_t>(_mm_movemask_epi8(special) & ~hidden);
    const auto feeds = static_cast<std::uint16_t>(_mm_movemask_epi8(feed) & ~hidden);
    const std::uint8_t taken = specials ? static_cast<std::uint8_t>(__builtin_ctz(specials)) : 16;
    const unsigned in = (1u << taken) - 1;
    const unsigned glyphs = ~static_cast<unsigned>(hidden | specials | feeds) & in;
    const auto lfs = static_cast<std::uint16_t>(feeds & in);
    if (lfs == 0) {
      const long cells = col_ - 1 + __builtin_popcount(glyphs);
      row_ += cells / kWindowColumns;
      col_ = static_cast<int>(cells % kWindowColumns) + 1;
    } else {
      const unsigned first = static_cast<unsigned>(__builtin_ctz(lfs));
      const unsigned last = 31 - static_cast<unsigned>(__builtin_clz(lfs));
      const long cells = col_ - 1 + __builtin_popcount(glyphs & ((1u << first) - 1));
      row_ += cells / kWindowColumns + __builtin_popcount(lfs);
      line_feeds_ += __builtin_popcount(lfs);
      col_ = 1 + __builtin_popcount(glyphs >> last >> 1);
    }
    p += taken;
    if (taken == 16) continue;
    // The colour code, tab or centring mark that stopped the block, which no
    // line feed follows.
    if (p[0] == 3) {
      p += 2;  // and its digit
    } else if (p[0] == '\t') {
      tab();
      ++p;
    } else {
      advance(marks_.spaces(body_, p));
      ++p;
    }
  }
  return p;
}
#endif

void BodyCursor::to_end() {
  const std::uint8_t* const end = end_;
  const std::uint8_t* p = at_;
  while (p != end) {
#if defined(__SSE2__)
    p = blocks_to_end(p, end);
    if (p == end) break;
#endif
    const std::uint8_t* const next = p + 1;
    const std::uint8_t c = *p;
    if (next != end && *next == '\n') {  // before a line feed: hidden
      p = next;
    } else if (c == '\n') {
      ++row_;
      col_ = 1;
      ++line_feeds_;
      p = next;
    } else if (is_glyph_byte(c)) {
      // Each glyph is a cell; the cursor wraps after column 80.
      const std::uint8_t* const run_end = glyphs_end(p, end, static_cast<std::size_t>(end - p));
      const long cells = col_ - 1 + (run_end - p);
      row_ += cells / kWindowColumns;
      col_ = static_cast<int>(cells % kWindowColumns) + 1;
      p = run_end;
    } else if (c == 0 || c == 1 || c == 8 || c == '\r') {  // hidden, a byte each
      p = next;
    } else if (c == 3) {  // and its digit, which may lie past the end
      if (next == end) {
        at_ = end;
        past_ = 1;
        return;
      }
      p = next + 1;
    } else if (c == '\t') {
      tab();
      p = next;
    } else {  // a centring mark
      advance(marks_.spaces(body_, p));
      p = next;
    }
  }
  at_ = end;
}

std::size_t BodyCursor::steps(std::size_t most, long row) {
  if (at_ == end_ || most <= 1 || row_ >= row || !is_glyph_byte(*at_) || (at_ + 1 != end_ && at_[1] == '\n')) {
    step();
    return 1;
  }
  const auto run = static_cast<std::size_t>(glyphs_end(at_, end_, most) - at_);
  std::size_t taken = 0;
  // A cursor outside the columns takes its glyphs one by one until it is back in them.
  while (taken < run && row_ < row && static_cast<unsigned>(col_) - 1 >= unsigned{kWindowColumns}) {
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
  const std::uint8_t* const end = body.data() + body.size();
  return count_of(body.data(), end, '\n', body.data(), end);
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
