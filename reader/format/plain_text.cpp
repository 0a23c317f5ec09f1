// Plain text of a message: header lines, window text, saved text.
#include "reader/format/plain_text.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <utility>

#include "reader/format/body_cursor.hpp"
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

// Room after what out holds for n bytes and one block more, written
// through `to` a block at a time; done() keeps what was written.
class InPlace {
 public:
  static constexpr std::size_t kBlock = 16;
  InPlace(std::string& out, std::size_t n) : out_(out) {
    const std::size_t at = out.size();
    out.resize(at + n + kBlock);
    to = out.data() + at;
  }
  void done() { out_.resize(static_cast<std::size_t>(to - out_.data())); }

  char* to;

 private:
  std::string& out_;
};

// field_text of bytes after what out holds: written in place sixteen bytes
// at a time, the bytes of a block that are 0x20 and up in runs, a tab as a
// blank, the other control bytes left out.
void append_field_text(std::string& out, std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kBlock = InPlace::kBlock;
  const std::size_t n = bytes.size();
  InPlace written(out, n);
  char*& to = written.to;
  std::array<std::uint8_t, kBlock> last{};
  for (std::size_t i = 0; i < n; i += kBlock) {
    const std::uint8_t* block = bytes.data() + i;
    const std::size_t size = std::min(kBlock, n - i);
    if (size < kBlock) {
      std::memcpy(last.data(), block, size);
      block = last.data();
    }
    // The whole block is copied; the runs between control bytes are moved
    // down over them.
    std::memcpy(to, block, kBlock);
    unsigned controls = control_bits(block) & ((1u << size) - 1);
    if (controls == 0) {
      to += size;
      continue;
    }
    std::size_t from = 0;
    char* put = to;
    for (; controls != 0; controls &= controls - 1) {
      const auto k = static_cast<std::size_t>(__builtin_ctz(controls));
      std::memmove(put, to + from, k - from);
      put += k - from;
      if (block[k] == '\t') *put++ = ' ';
      from = k + 1;
    }
    std::memmove(put, to + from, size - from);
    to = put + (size - from);
  }
  written.done();
}

// One header line from `from`, as the header box prints it, through
// field_text; the index of the byte that ends it (or past the body's end).
std::size_t header_line(const BodyBytes& body, std::size_t from, std::string& shown) {
  shown.clear();
  std::size_t pos = from;
  const std::size_t n = body.bytes.size();
  while (pos < n) {
    // Up to a line's end or a colour code, every byte is text.
    const std::size_t stop = plain_run_end(body.bytes, pos);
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

// window_text of bytes after what out holds, written in place sixteen
// bytes at a time: a block is copied whole and the bytes not written are
// taken out of it. Those are 0, 1, 2, backspace, CR, a byte an LF follows
// (a line end), and a colour code with its digit (unless an LF follows the
// code, which then ends a line).
void append_window_text(std::string& out, std::span<const std::uint8_t> bytes) {
  constexpr std::size_t kBlock = InPlace::kBlock;
  const std::size_t n = bytes.size();
  InPlace written(out, n);
  char*& to = written.to;
  // Bits of a block's bytes that are not written, and of those an LF follows.
  const auto masks = [](const std::uint8_t* block, const std::uint8_t* next_block) {
#if defined(__SSE2__)
    const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(block));
    const __m128i x1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(next_block));
    const auto is = [&](std::uint8_t c) { return _mm_cmpeq_epi8(x, _mm_set1_epi8(static_cast<char>(c))); };
    const __m128i lf_after = _mm_cmpeq_epi8(x1, _mm_set1_epi8(kLF));
    const __m128i low = _mm_cmpeq_epi8(_mm_min_epu8(x, _mm_set1_epi8(kColour)), x);
    const __m128i out_bits = _mm_or_si128(_mm_or_si128(low, lf_after), _mm_or_si128(is(kBackspace), is(kCR)));
    return std::pair{static_cast<unsigned>(_mm_movemask_epi8(out_bits)),
                     static_cast<unsigned>(_mm_movemask_epi8(lf_after))};
#else
    unsigned out_bits = 0, lf_after = 0;
    for (std::size_t k = 0; k < kBlock; ++k) {
      const std::uint8_t c = block[k];
      const bool lf = next_block[k] == kLF;
      out_bits |= unsigned{c <= kColour || c == kBackspace || c == kCR || lf} << k;
      lf_after |= unsigned{lf} << k;
    }
    return std::pair{out_bits, lf_after};
#endif
  };
  std::array<std::uint8_t, 2 * kBlock + 1> last{};
  bool skip_first = false;  // a colour code's digit begins the block
  for (std::size_t i = 0; i < n; i += kBlock) {
    const std::uint8_t* block = bytes.data() + i;
    const std::size_t size = std::min(kBlock, n - i);
    if (n - i <= kBlock) {
      std::memcpy(last.data(), block, size);
      block = last.data();
    }
    std::memcpy(to, block, kBlock);
    auto [taken_out, lf_after] = masks(block, block + 1);
    taken_out &= (1u << size) - 1;
    std::size_t from = 0;
    if (skip_first) {
      taken_out &= ~1u;
      from = 1;
      skip_first = false;
    }
    if (taken_out == 0 && from == 0) {
      to += size;
      continue;
    }
    char* put = to;
    while (taken_out != 0) {
      const auto k = static_cast<std::size_t>(__builtin_ctz(taken_out));
      taken_out &= taken_out - 1;
      std::memmove(put, to + from, k - from);
      put += k - from;
      from = k + 1;
      if (block[k] == kColour && (lf_after >> k & 1u) == 0) {
        // The digit too, here or at the start of the next block.
        if (k + 1 < kBlock) {
          taken_out &= ~(1u << (k + 1));
          from = k + 2;
        } else {
          skip_first = true;
        }
      }
    }
    if (from < size) {
      std::memmove(put, to + from, size - from);
      put += size - from;
    }
    to = put;
  }
  written.done();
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

