// Builds message files and packets for tests and the demo, from a readable
// description:
//
//   # a comment
//   sub Main Board            messages below belong to this sub
//   personal                  messages below are personal mail (count 0)
//   title: Welcome\c5!        \c<digit> colour code, \m centring mark,
//   from: The Sysop           \e ESC, \xNN any byte, \\ a backslash
//   date: 12/31/91 09:00
//   number: 7                 optional: overrides the running number
//   count: 9                  optional: overrides the sub's message count
//   |first line of the text   body lines, joined with CR LF
//   |second line
//   end                       ends the message
//
// The name line and the date line come first in the body, as the board
// writes them.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace packet {

struct Message {
  std::string sub;
  std::string title;
  std::string from;
  std::string date;
  std::vector<std::string> lines;
  bool personal = false;
  std::optional<std::uint16_t> number, count;
  std::optional<std::string> raw_body;  // the whole body as given, no name/date
};

// Parses a description; throws std::runtime_error with a line number.
std::vector<Message> parse_description(std::string_view text);

// Expands \c, \m, \e, \xNN and \\ escapes.
std::string unescape(std::string_view text);

// The body bytes of a message: name line, date line, text, CR LF between.
std::string body_of(const Message& m);

// The message file: headers with running numbers and counts per sub.
std::string message_file(const std::vector<Message>& messages);

// A generated packet of subs x per_sub messages of a few lines each.
std::vector<Message> generated(int subs, int per_sub, int body_lines = 8);

// Writes a ZIP archive with the given members (name, bytes); false on error.
bool write_zip(const std::string& path,
               const std::vector<std::pair<std::string, std::string>>& members);

}  // namespace packet
