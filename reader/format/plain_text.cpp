// Plain text of a message: header lines, window text, saved text.
#include "reader/format/plain_text.hpp"

#include <algorithm>
#include <array>
#include <utility>

#include "reader/format/body_markup.hpp"
#include "reader/format/charset.hpp"

using namespace markup;

namespace {

// A byte of a header line as field_text keeps it: a tab as a blank, the
// other control bytes left out.
void add_field_byte(std::string& out, int c) {
  if (c == '\t') {
    out += ' ';
  } else if (c >= 0x20) {
    out += static_cast<char>(c);
  }
}

// One header line from `from`, as the header box prints it, through
// field_text; the index of the byte that ends it (or past the body's end).
std::size_t header_line(const BodyBytes& body, std::size_t from, std::string& shown) {
  shown.clear();
  auto pos = static_cast<std::int64_t>(from);
  while (pos < body.size() && !body.line_end(pos)) {
    int c = body.at(pos);
    if (c == kColour) {
      pos += 2;
      c = body.byte(pos);
    }
    add_field_byte(shown, c);
    ++pos;
  }
  return static_cast<std::size_t>(pos);
}

std::string in_charset(std::string text, bool utf8) {
  return utf8 ? cp437_to_utf8(text) : text;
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
  // Bytes that are not written themselves, or that make the byte before
  // them a line end (LF).
  static constexpr auto kSpecial = [] {
    std::array<bool, 256> t{};
    for (const std::uint8_t c : {kCR, kLF, kColour, kHidden, kCentre, std::uint8_t{0}, kBackspace}) {
      t[c] = true;
    }
    return t;
  }();
  const std::size_t n = bytes.size();
  const char* data = reinterpret_cast<const char*>(bytes.data());
  std::string out;
  out.reserve(n);
  for (std::size_t i = 0; i < n;) {
    // A run of plain bytes goes in whole, less its last byte when an LF
    // follows it (that byte ends a line).
    std::size_t end = i;
    while (end < n && !kSpecial[bytes[end]]) ++end;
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
  return out;
}

std::string body_text(std::span<const std::uint8_t> body) {
  const std::size_t from = std::min(split_body(body).date_end, body.size());
  std::string text = window_text(body.subspan(from));
  if (!text.empty() && text.front() == kLF) text.erase(0, 1);
  return text;
}

std::string title_text(std::string_view title_field) {
  const std::string_view t = title_field.substr(0, title_field.find('\0'));
  std::string out;
  for (std::size_t i = 0; i < t.size(); ++i) {
    if (t[i] == kColour) {
      i += 2;
      if (i >= t.size()) break;
    }
    out += t[i];
  }
  return out;
}

std::string field_text(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (const char c : cp437) add_field_byte(out, static_cast<unsigned char>(c));
  return out;
}

message_text message_text_of(const msg_header& h, std::span<const std::uint8_t> body, bool utf8) {
  const body_lines lines = split_body(body);
  message_text m;
  m.sub = in_charset(field_text(h.sub_name), utf8);
  m.title = in_charset(field_text(title_text(std::string_view(h.title, sizeof h.title))), utf8);
  m.from = in_charset(lines.name, utf8);
  m.date = in_charset(lines.date, utf8);
  m.text = in_charset(body_text(body), utf8);
  return m;
}

namespace {

void append_text(std::string& out, const message_text& m) {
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

}  // namespace

std::string format_text(const message_text& m) {
  std::string out;
  append_text(out, m);
  return out;
}

std::string save_text(const msg_header& h, std::span<const std::uint8_t> body, bool utf8) {
  return format_text(message_text_of(h, body, utf8));
}

std::string text_export(std::span<const message_text> messages) {
  std::string out;
  std::size_t size = 0;
  for (const message_text& m : messages) {
    size += m.sub.size() + m.title.size() + m.from.size() + m.date.size() + m.text.size() + 40;
  }
  out.reserve(size);
  for (const message_text& m : messages) append_text(out, m);
  return out;
}
