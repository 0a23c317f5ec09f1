// The rows of a body and its quote.
#include "reader/format/body_markup.hpp"

#include <algorithm>
#include <cstring>

#include "reader/format/body_cursor.hpp"

using namespace markup;

int centring_spaces(const BodyBytes& b, std::int64_t mark) {
  return centring_spaces(b.bytes, static_cast<std::size_t>(mark));
}

int count_body_lines(std::uint32_t length, std::span<const std::uint8_t> bytes) {
  const std::span<const std::uint8_t> body = bytes.first(std::min<std::size_t>(length, bytes.size()));
  // The window's cursor as rendering moves it from the date line's end.
  BodyCursor cursor(body, body_parts(body).text_start);
  cursor.to_end();
  // The line feeds of the whole body, name and date lines included, unless
  // the rendering needs more rows.
  const auto line_feeds = static_cast<long>(count_line_feeds(body));
  const bool escape = !body.empty() && std::memchr(body.data(), kEsc, body.size()) != nullptr;
  long rows = std::max({cursor.row(), line_feeds, 16L});
  if (escape) rows = std::max(rows, 400L);
  return static_cast<int>(std::min<long>(rows, kMaxBodyRows));
}

std::string quote_of(std::span<const std::uint8_t> body) {
  const BodyBytes b{body};
  std::string out;
  int line_ends = 0;
  bool skip_digit = false;
  for (std::int64_t i = 0; i < b.size(); ++i) {
    const std::uint8_t c = b.at(i);
    if (b.line_end(i)) ++line_ends;
    if (skip_digit) {
      skip_digit = false;
      continue;
    }
    if (c == kColour) {
      skip_digit = true;
      continue;
    }
    if (line_ends < 2 || c == kHidden || c == kCentre) continue;
    if (c == kLF) out += '\r';
    out += static_cast<char>(c);
  }
  return out;
}
