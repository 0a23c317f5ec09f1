// A message as plain text: the sender and date lines as the reader's header
// box finds them, the text as the message window shows it, and the text a
// saved message is written as.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "reader/format/msg_header.hpp"

// The name line and the date line of a body, found as the header box finds
// them. From the body's first byte, a line runs up to the first byte that
// is a CR or is followed by an LF (that byte is not part of it); inside a
// line a colour code (byte 3) takes its digit, and the byte after the digit
// belongs to the line without being looked at, even a CR or LF. The date
// line starts two bytes after the name line's end, whatever those bytes
// are. date_end is the index of the date line's end, where the header box
// leaves the body (it may lie past the body's end).
struct body_lines {
  std::string name;  // CP437, as field_text gives it
  std::string date;
  std::size_t date_end = 0;
};
body_lines split_body(std::span<const std::uint8_t> body);

// The bytes the message window writes for bytes, less its centring spaces:
// a byte that is a CR or is followed by an LF is a line end and not
// written; byte 3 and the byte after it (a colour code) and bytes 1, 2, 0
// and 8 are not written; the rest is, LF included. So lines end in one LF.
std::string window_text(std::span<const std::uint8_t> bytes);

// The text after the date line: window_text from date_end, less the one LF
// that ends the date line.
std::string body_text(std::span<const std::uint8_t> body);

// A title as the header box prints it: up to its NUL, a colour code and its
// digit left out, the byte after the digit taken without being looked at.
std::string title_text(std::string_view title_field);

// A header line's text: control bytes 0x00-0x1F left out, a tab as a space.
std::string field_text(std::string_view cp437);

// One message's texts, in CP437 or in UTF-8.
struct message_text {
  std::string sub, title, from, date;
  std::string text;  // LF line ends
};
message_text message_text_of(const msg_header& h, std::span<const std::uint8_t> body, bool utf8);

// message_text_of one message after another into the same texts, whose
// room is kept from one to the next: the export converts every message of
// a packet so.
class MessageTexts {
 public:
  // The texts of this message, until the next one.
  const message_text& of(const msg_header& h, std::span<const std::uint8_t> body, bool utf8);

 private:
  message_text m_;
  std::string cp437_;  // a text before it goes into the charset
};

// "Sub: ", "Title: ", "From: " and "Date: " lines, a blank line, the text
// (ending in an LF) and one blank line: appended saves and the messages of
// a text export are one blank line apart.
std::string format_text(const message_text& m);
// The same after what out holds.
void append_format_text(std::string& out, const message_text& m);

// A message as the reader saves it: format_text of message_text_of.
std::string save_text(const msg_header& h, std::span<const std::uint8_t> body, bool utf8);

