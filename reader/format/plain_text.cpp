// Plain text of a message: header lines, window text, saved text.
#include "reader/format/plain_text.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "reader/format/body_markup.hpp"
#include "reader/format/charset.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

using namespace markup;

namespace {

// A byte of a header line as field_text keeps it: a tab as a blank; NUL
// for the other control bytes, which are left out (and for -1, no byte).
char field_char(int c) {
  if (c == '\t') return ' ';
  return c >= 0x20 ? static_cast<char>(c) : '\0';
}

// The first byte from i whose bit stop_bits sets in its block of sixteen,
// or the end: blocks read in place while sixteen bytes are left, the last
// bytes in one of their own with NULs after them (a NUL stops every scan).
template <class StopBits>
std::size_t first_stop(std::span<const std::uint8_t> bytes, std::size_t i, StopBits stop_bits) {
  constexpr std::size_t kBlock = 16;
  const std::size_t n = bytes.size();
  for (; n - i >= kBlock; i += kBlock) {
    if (const unsigned bits = stop_bits(bytes.data() + i)) return i + static_cast<std::size_t>(__builtin_ctz(bits));
  }
  if (i == n) return n;
  std::array<std::uint8_t, kBlock> last{};
  std::memcpy(last.data(), bytes.data() + i, n - i);
  return i + static_cast<std::size_t>(__builtin_ctz(stop_bits(last.data())));
}

// Bit k set when byte k of the block is below 0x20.
unsigned control_bits(const std::uint8_t* block) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(0x1F)), x)));
#else
  unsigned bits = 0;
  for (std::size_t k = 0; k < 16; ++k) bits |= unsigned{block[k] < 0x20} << k;
  return bits;
#endif
}

// The end of a run of bytes from i that are all 0x20 and up: up to the
// first byte below 0x20, or the end.
std::size_t text_run_end(std::span<const std::uint8_t> bytes, std::size_t i) {
  return first_stop(bytes, i, [](const std::uint8_t* block) { return control_bits(block); });
}

// The first byte from i where a header line stops or takes a colour code:
// a CR, a colour code or a byte an LF follows; or the end.
std::size_t line_stop(std::span<const std::uint8_t> bytes, std::size_t i) {
  const std::size_t n = bytes.size();
  // Bit k set when byte k of the block is such a byte, next_byte the block
  // one byte on.
  const auto stop_bits = [](const std::uint8_t* block, const std::uint8_t* next_block) {
#if defined(__SSE2__)
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next_block));
    const __m128i stop =
        _mm_or_si128(_mm_or_si128(_mm_cmpeq_epi8(x, _mm_set1_epi8(kCR)), _mm_cmpeq_epi8(x, _mm_set1_epi8(kColour))),
                     _mm_cmpeq_epi8(x1, _mm_set1_epi8(kLF)));
    return static_cast<unsigned>(_mm_movemask_epi8(stop));
#else
    unsigned bits = 0;
    for (std::size_t k = 0; k < 16; ++k) {
      bits |= unsigned{block[k] == kCR || block[k] == kColour || next_block[k] == kLF} << k;
    }
    return bits;
#endif
  };
  // Blocks whose next byte lies in the bytes too; the last bytes in a block
  // of their own with NULs after them, where nothing stops but the end.
  for (; n - i >= 17; i += 16) {
    if (const unsigned bits = stop_bits(bytes.data() + i, bytes.data() + i + 1)) {
      return i + static_cast<std::size_t>(__builtin_ctz(bits));
    }
  }
  const std::size_t left = n - i;
  std::array<std::uint8_t, 33> last{};
  std::memcpy(last.data(), bytes.data() + i, left);
  const unsigned bits = stop_bits(last.data(), last.data() + 1) | (~0u << left);
  return i + static_cast<std::size_t>(__builtin_ctz(bits));
}

// field_text of bytes after what out holds: runs of 0x20 and up go in
// whole, a tab as a blank, the other control bytes left out.
void append_field_text(std::string& out, std::span<const std::uint8_t> bytes) {
  const char* const data = reinterpret_cast<const char*>(bytes.data());
  for (std::size_t i = 0; i < bytes.size();) {
    const std::size_t end = text_run_end(bytes, i);
    out.append(data + i, end - i);
    if (end == bytes.size()) break;
    if (bytes[end] == '\t') out += ' ';
    i = end + 1;
  }
}

// One header line from `from`, as the header box prints it, through
// field_text; the index of the byte that ends it (or past the body's end).
std::size_t header_line(const BodyBytes& body, std::size_t from, std::string& shown) {
  shown.clear();
  std::size_t pos = from;
  const std::size_t n = body.bytes.size();
  while (pos < n) {
    // Up to a line's end or a colour code, every byte is text.
    const std::size_t stop = line_stop(body.bytes, pos);
    append_field_text(shown, body.bytes.subspan(pos, stop - pos));
    pos = stop;
    if (pos == n || body.line_end(static_cast<std::int64_t>(pos))) break;
    // A colour code and its digit are left out, the byte after them is
    // taken without being looked at.
    pos += 2;
    if (const char f = field_char(body.byte(static_cast<std::int64_t>(pos)))) shown += f;
    ++pos;
  }
  return pos;
}

// text into out in the charset: as it is, or as UTF-8.
void put_in_charset(std::string& out, std::string_view cp437, bool utf8) {
  out.clear();
  if (utf8) {
    append_cp437_as_utf8(out, cp437);
  } else {
    out.append(cp437);
  }
}

// Bit k set when byte k of the block is not written itself or makes the
// byte before it a line end (LF).
unsigned special_bits(const std::uint8_t* block) {
#if defined(__SSE2__)
  const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
  const auto is = [&](std::uint8_t c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(c))); };
  // NUL to colour code (0 to 3), backspace, LF and CR.
  const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(kColour)), x);
  const __m128i other = _mm_or_si128(_mm_or_si128(is(kBackspace), is(kLF)), is(kCR));
  return static_cast<unsigned>(_mm_movemask_epi8(_mm_or_si128(low, other)));
#else
  unsigned bits = 0;
  for (std::size_t k = 0; k < 16; ++k) {
    const std::uint8_t c = block[k];
    bits |= unsigned{c <= kColour || c == kBackspace || c == kLF || c == kCR} << k;
  }
  return bits;
#endif
}

// A run of bytes from i that window_text writes as they are: up to the
// first that is markup or a line end, or the end.
std::size_t plain_run_end(std::span<const std::uint8_t> bytes, std::size_t i) {
  return first_stop(bytes, i, [](const std::uint8_t* block) { return special_bits(block); });
}

// window_text of bytes after what out holds.
void append_window_text(std::string& out, std::span<const std::uint8_t> bytes) {
  const std::size_t n = bytes.size();
  const char* data = reinterpret_cast<const char*>(bytes.data());
  for (std::size_t i = 0; i < n;) {
    // A run of plain bytes goes in whole, less its last byte when an LF
    // follows it (that byte ends a line).
    const std::size_t end = plain_run_end(bytes, i);
    const bool lf_next = end < n && bytes[end] == kLF;
    out.append(data + i, end - i - (lf_next && end > i ? 1 : 0));
    if (end == n) break;
    // One special byte: a CR or a byte before an LF ends a line; a colour
    // code takes its digit; the LF itself is written.
    const std::uint8_t c = bytes[end];
    const bool line_end = c == kCR || (end + 1 < n && bytes[end + 1] == kLF);
    i = end + 1;
    if (line_end) continue;
    if (c == kColour) {
      ++i;
    } else if (c == kLF) {
      out += static_cast<char>(c);
    }
  }
}

// title_text of a title field after what out holds.
void append_title_text(std::string& out, std::string_view title_field) {
  const std::string_view t = title_field.substr(0, title_field.find('\0'));
  for (std::size_t i = 0; i < t.size();) {
    const std::size_t code = std::min(t.find(static_cast<char>(kColour), i), t.size());
    out += t.substr(i, code - i);
    // The code and its digit are left out, the byte after them is taken.
    i = code + 2;
    if (i >= t.size()) break;
    out += t[i++];
  }
}

// What field_text keeps of s, in place.
void keep_field_text(std::string& s) {
  std::size_t kept = 0;
  for (const char c : s) {
    if (const char f = field_char(static_cast<unsigned char>(c))) s[kept++] = f;
  }
  s.resize(kept);
}

}  // namespace

body_lines split_body(std::span<const std::uint8_t> body) {
  const BodyBytes b{body};
  body_lines lines;
  const std::size_t name_end = header_line(b, 0, lines.name);
  lines.date_end = header_line(b, name_end + 2, lines.date);
  return lines;
}

std::string window_text(std::span<const std::uint8_t> bytes) {
  std::string out;
  out.reserve(bytes.size());
  append_window_text(out, bytes);
  return out;
}

std::string body_text(std::span<const std::uint8_t> body) {
  const std::size_t from = std::min(split_body(body).date_end, body.size());
  std::string text = window_text(body.subspan(from));
  if (!text.empty() && text.front() == kLF) text.erase(0, 1);
  return text;
}

std::string title_text(std::string_view title_field) {
  std::string out;
  append_title_text(out, title_field);
  return out;
}

std::string field_text(std::string_view cp437) {
  std::string out(cp437);
  keep_field_text(out);
  return out;
}

const message_text& MessageTexts::of(const msg_header& h, std::span<const std::uint8_t> body,
                                     bool utf8) {
  const BodyBytes b{body};
  cp437_.assign(h.sub_name);
  keep_field_text(cp437_);
  put_in_charset(m_.sub, cp437_, utf8);
  cp437_.clear();
  append_title_text(cp437_, std::string_view(h.title, sizeof h.title));
  keep_field_text(cp437_);
  put_in_charset(m_.title, cp437_, utf8);
  const std::size_t name_end = header_line(b, 0, cp437_);
  put_in_charset(m_.from, cp437_, utf8);
  const std::size_t date_end = header_line(b, name_end + 2, cp437_);
  put_in_charset(m_.date, cp437_, utf8);
  // The text after the date line, less the LF that ends it.
  cp437_.clear();
  append_window_text(cp437_, body.subspan(std::min(date_end, body.size())));
  std::string_view text = cp437_;
  if (!text.empty() && text.front() == kLF) text.remove_prefix(1);
  put_in_charset(m_.text, text, utf8);
  return m_;
}

message_text message_text_of(const msg_header& h, std::span<const std::uint8_t> body, bool utf8) {
  return MessageTexts().of(h, body, utf8);
}

void append_format_text(std::string& out, const message_text& m) {
  for (const auto& [label, value] : {std::pair{"Sub: ", &m.sub}, {"\nTitle: ", &m.title},
                                     {"\nFrom: ", &m.from}, {"\nDate: ", &m.date}}) {
    out += label;
    out += *value;
  }
  out += "\n\n";
  out += m.text;
  if (!m.text.empty() && m.text.back() != '\n') out += '\n';
  out += '\n';
}

std::string format_text(const message_text& m) {
  std::string out;
  append_format_text(out, m);
  return out;
}

std::string save_text(const msg_header& h, std::span<const std::uint8_t> body, bool utf8) {
  return format_text(message_text_of(h, body, utf8));
}

