// The rows of a body and its quote.
#include "reader/format/body_markup.hpp"

#include <algorithm>

using namespace markup;

int centring_spaces(const BodyBytes& b, std::int64_t mark) {
  int count = 0;
  for (std::int64_t i = mark; i < b.size() && !b.line_end(i); ++i) {
    count += b.at(i) == kColour ? -1 : 1;
  }
  return count >= kBodyWidth ? 0 : (kBodyWidth - count) / 2;
}

std::int64_t rendering_start(const BodyBytes& b) {
  // As the header display reads them: a colour code takes its digit and the
  // byte after it along.
  auto line_after = [&](std::int64_t pos) {
    while (pos >= 0 && pos < b.size() && !b.line_end(pos)) {
      if (b.at(pos) == kColour) pos += 2;
      ++pos;
    }
    return pos;
  };
  return line_after(line_after(0) + 2);
}

int count_body_lines(std::uint32_t length, std::span<const std::uint8_t> bytes) {
  const BodyBytes b{bytes.first(std::min<std::size_t>(length, bytes.size()))};
  // Follow the window's cursor as rendering moves it from where it starts:
  // line feeds, eager wrap at the last column, tabs to the next multiple of
  // ten, centring spaces.
  long row = 1;
  int col = 1;
  auto advance = [&](int n) {
    for (; n > 0; --n) {
      if (++col > kBodyWidth) {
        col = 1;
        ++row;
      }
    }
  };
  for (std::int64_t i = rendering_start(b); i >= 0 && i < b.size(); ++i) {
    const std::uint8_t c = b.at(i);
    if (b.line_end(i)) continue;
    if (c == kColour) {
      ++i;
    } else if (c == kCentre) {
      advance(centring_spaces(b, i));
    } else if (c == kLF) {
      ++row;
      col = 1;
    } else if (c == '\t') {
      do advance(1);
      while (col % 10 != 0 && col != 1);
    } else if (c != kHidden && c != kBackspace && c != 0 && c != kCR) {
      advance(1);
    }
  }
  // The line feeds of the whole body, name and date lines included, unless
  // the rendering needs more rows.
  const auto line_feeds = static_cast<long>(std::count(b.bytes.begin(), b.bytes.end(), kLF));
  long rows = std::max({row, line_feeds, 16L});
  if (std::find(b.bytes.begin(), b.bytes.end(), kEsc) != b.bytes.end()) rows = std::max(rows, 400L);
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
