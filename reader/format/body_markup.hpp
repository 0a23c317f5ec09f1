// Message bodies as the message file holds them: the markup bytes, the
// line-end rule, and what follows from them without a screen (the rows a
// body takes in the message window, the quote of a reply).
#pragma once
#include <cstdint>
#include <span>
#include <string>

namespace markup {

constexpr std::uint8_t kHidden = 1;  // never shown
constexpr std::uint8_t kCentre = 2;  // centres the rest of its line
constexpr std::uint8_t kColour = 3;  // a colour code; the next byte is its digit
constexpr std::uint8_t kBackspace = 8;
constexpr std::uint8_t kLF = 10;
constexpr std::uint8_t kCR = 13;
constexpr std::uint8_t kEsc = 27;  // starts an ANSI sequence of the post's own

}  // namespace markup

// Columns of a body line.
constexpr int kBodyWidth = 80;

// The bytes of a body, by index.
struct BodyBytes {
  std::span<const std::uint8_t> bytes;

  std::int64_t size() const { return static_cast<std::int64_t>(bytes.size()); }
  std::uint8_t at(std::int64_t i) const { return bytes[static_cast<std::size_t>(i)]; }
  // The byte at i, or -1 outside the body.
  int byte(std::int64_t i) const { return i >= 0 && i < size() ? at(i) : -1; }
  // The byte after i, or -1 past the end (it is then no line feed).
  int after(std::int64_t i) const { return byte(i + 1); }
  // A position ends a line when its byte is CR or the byte after it is LF.
  bool line_end(std::int64_t i) const { return at(i) == markup::kCR || after(i) == markup::kLF; }
  // The digit of the colour code at i: NUL when it would lie past the end.
  char colour_digit(std::int64_t i) const {
    return static_cast<char>(after(i) < 0 ? 0 : after(i));
  }
};

// Spaces before a centred line: the rest of the line from the mark, a colour
// code and its digit counting nothing.
int centring_spaces(const BodyBytes& body, std::int64_t mark);

// Rows of the message window for the first length bytes of a body: their
// line feeds (the name and date lines' included), at least 16, at least 400
// when they hold an ESC, and more only when the rows rendered from where
// the window's text begins (body_parts) need more: long lines wrap, tabs,
// centring.
int count_body_lines(std::uint32_t length, std::span<const std::uint8_t> body);

// The most rows a message window gets (the window's row count is a 16-bit
// argument); a longer body scrolls inside it.
constexpr int kMaxBodyRows = 65535;

// The quote of a body for a reply with the old message: from the CR that
// ends the date line, without bytes 1, 2 and colour codes, LF as CR LF (the
// work file is written in text mode).
std::string quote_of(std::span<const std::uint8_t> body);
