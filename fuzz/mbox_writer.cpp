// The mbox writer over random messages: the file it writes must split into
// the same messages, with every "From " line of a text quoted.
//
// Input: a flags byte (bit 0: the message comes from a header and a body
// through message_text_of, else from raw texts; bit 1: the export holds it
// twice), six bytes of packet date, then the texts (sub, title, sender,
// date line, text) split at NUL bytes, or the title, sub and body.
#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "reader/format/charset.hpp"
#include "reader/format/mbox.hpp"

namespace {

constexpr std::size_t kMaxHeaderLine = 998;

void check(bool ok) {
  if (!ok) std::abort();
}

// The lines of s without their line feeds (a last line may lack one), found
// by memchr: counted first, so the vector is allocated once.
std::vector<std::string_view> lines_of(std::string_view s) {
  const char* const end = s.data() + s.size();
  const auto next_line = [end](const char* p) {
    const void* nl = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    return nl ? static_cast<const char*>(nl) : end;
  };
  std::size_t count = 0;
  for (const char* p = s.data(); p != end; ++count) {
    const char* nl = next_line(p);
    p = nl == end ? end : nl + 1;
  }
  std::vector<std::string_view> lines;
  lines.reserve(count);
  for (const char* p = s.data(); p != end;) {
    const char* nl = next_line(p);
    lines.emplace_back(p, static_cast<std::size_t>(nl - p));
    p = nl == end ? end : nl + 1;
  }
  return lines;
}

bool from_line(std::string_view line) { return line.substr(0, 5) == "From "; }

// The characters of a header name: letters and '-'.
constexpr std::array<bool, 256> kNameChar = [] {
  std::array<bool, 256> t{};
  for (int c = 'A'; c <= 'Z'; ++c) t[static_cast<std::size_t>(c)] = true;
  for (int c = 'a'; c <= 'z'; ++c) t[static_cast<std::size_t>(c)] = true;
  t['-'] = true;
  return t;
}();

bool header_line(std::string_view line) {
  if (!line.empty() && line[0] == ' ') return true;  // a continuation
  const std::size_t colon = line.find(": ");
  if (colon == std::string_view::npos || colon == 0) return false;
  for (const char* p = line.data(), *end = p + colon; p != end; ++p) {
    if (!kNameChar[static_cast<unsigned char>(*p)]) return false;
  }
  return true;
}

// A text line as the file holds it, one quoting ">" taken off again.
std::string_view unquoted(std::string_view line) {
  const std::size_t gt = line.find_first_not_of('>');
  const bool quoted = gt != std::string_view::npos && gt > 0 && line.substr(gt, 5) == "From ";
  if (quoted) line.remove_prefix(1);
  return line;
}

// Walks one message from lines[at]; the index after it. The text read back
// must be m's text, ending in an LF: line by line, each unquoted line of the
// file is the next line of m's text (neither holds an LF, so the lines match
// exactly when the texts joined with LFs do).
std::size_t check_message(const std::vector<std::string_view>& lines, std::size_t at,
                          const message_text& m) {
  check(at < lines.size() && from_line(lines[at]));
  ++at;
  while (at < lines.size() && !lines[at].empty()) {
    check(header_line(lines[at]) && lines[at].size() <= kMaxHeaderLine);
    ++at;
  }
  check(at < lines.size());  // the blank line after the headers
  ++at;
  const char* p = m.text.data();
  const char* const end = p + m.text.size();
  while (p != end) {
    const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* nl = found ? static_cast<const char*>(found) : end;
    check(at < lines.size() && !from_line(lines[at]));
    check(unquoted(lines[at]) == std::string_view(p, static_cast<std::size_t>(nl - p)));
    ++at;
    p = nl == end ? end : nl + 1;
  }
  check(at < lines.size() && lines[at].empty());  // the blank line after the message
  return at + 1;
}

message_text from_raw(std::string_view in) {
  std::vector<std::string> parts;
  for (std::size_t k = 0; k < 4; ++k) {
    const std::size_t nul = in.find('\0');
    parts.emplace_back(in.substr(0, nul));
    in.remove_prefix(nul == std::string_view::npos ? in.size() : nul + 1);
  }
  return {std::move(parts[0]), std::move(parts[1]), std::move(parts[2]), std::move(parts[3]),
          std::string(in)};
}

message_text from_body(std::string_view in) {
  msg_header h{};
  const std::size_t title = std::min<std::size_t>(in.size(), kTitleField);
  std::memcpy(h.title, in.data(), title);
  in.remove_prefix(title);
  const std::size_t sub = std::min<std::size_t>(in.size(), kSubNameField);
  std::memcpy(h.sub_name, in.data(), sub);
  in.remove_prefix(sub);
  const std::span<const std::uint8_t> body(reinterpret_cast<const std::uint8_t*>(in.data()),
                                           in.size());
  return message_text_of(h, body, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  const std::uint8_t flags = data[0];
  const mail_date packet = {1900 + data[1] * 40, data[2] % 14, data[3] % 33, data[4] % 25,
                            data[5] % 61, data[6] % 61};
  const std::string_view in(reinterpret_cast<const char*>(data + 7), size - 7);
  const message_text m = (flags & 1) ? from_body(in) : from_raw(in);
  const int copies = (flags & 2) ? 2 : 1;

  std::string out;
  MboxWriter writer(packet);
  for (int k = 0; k < copies; ++k) writer.append(out, m);
  if (flags & 1) check(is_utf8(out));
  const std::vector<std::string_view> lines = lines_of(out);
  check(out.ends_with("\n\n"));
  std::size_t at = 0;
  for (int k = 0; k < copies; ++k) at = check_message(lines, at, m);
  check(at == lines.size());
  return 0;
}
