// Plain text of a message: header lines, window text, saved text.
#include "reader/format/plain_text.hpp"

#include <algorithm>

#include "reader/format/body_markup.hpp"
#include "reader/format/charset.hpp"

using namespace markup;

namespace {

// One header line from `from`, as the header box prints it; the index of
// the byte that ends it (or past the body's end).
std::size_t header_line(const BodyBytes& body, std::size_t from, std::string& shown) {
  std::string raw;
  auto pos = static_cast<std::int64_t>(from);
  while (pos < body.size() && !body.line_end(pos)) {
    int c = body.at(pos);
    if (c == kColour) {
      pos += 2;
      c = body.byte(pos);
    }
    if (c >= 0) raw += static_cast<char>(c);
    ++pos;
  }
  shown = field_text(raw);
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
  const BodyBytes b{bytes};
  std::string out;
  out.reserve(bytes.size());
  for (std::int64_t i = 0; i < b.size(); ++i) {
    const std::uint8_t c = b.at(i);
    if (b.line_end(i)) continue;
    if (c == kColour) {
      ++i;
      continue;
    }
    if (c == kHidden || c == kCentre || c == 0 || c == kBackspace) continue;
    out += static_cast<char>(c);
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
  for (const char c : cp437) {
    if (c == '\t') {
      out += ' ';
    } else if (static_cast<unsigned char>(c) >= 0x20) {
      out += c;
    }
  }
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

std::string format_text(const message_text& m) {
  std::string out = "Sub: " + m.sub + "\nTitle: " + m.title + "\nFrom: " + m.from +
                    "\nDate: " + m.date + "\n\n" + m.text;
  if (!m.text.empty() && m.text.back() != '\n') out += '\n';
  out += '\n';
  return out;
}

std::string save_text(const msg_header& h, std::span<const std::uint8_t> body, bool utf8) {
  return format_text(message_text_of(h, body, utf8));
}

std::string text_export(std::span<const message_text> messages) {
  std::string out;
  for (const message_text& m : messages) out += format_text(m);
  return out;
}
