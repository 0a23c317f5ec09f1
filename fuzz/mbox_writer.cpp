// The mbox writer over random messages: the file it writes must split into
// the same messages, with every "From " line of a text quoted.
//
// Input: a flags byte (bit 0: the message comes from a header and a body
// through MessageTexts, else from raw texts; bit 1: the export holds it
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
#include <vector>

#include "reader/format/charset.hpp"
#include "reader/format/mbox.hpp"

namespace {

constexpr std::size_t kMaxHeaderLine = 998;

void check(bool ok) {
  if (!ok) std::abort();
}

// The lines of s without their line feeds (a last line may lack one), found
// by memchr, in place of what lines held.
void lines_of(std::string_view s, std::vector<std::string_view>& lines) {
  lines.clear();
  const char* const end = s.data() + s.size();
  for (const char* p = s.data(); p != end;) {
    const void* found = std::memchr(p, '\n', static_cast<std::size_t>(end - p));
    const char* nl = found ? static_cast<const char*>(found) : end;
    lines.emplace_back(p, static_cast<std::size_t>(nl - p));
    p = nl == end ? end : nl + 1;
  }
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

// The texts of a run, from raw texts or through MessageTexts (as the export
// makes them); both keep their room from run to run.
const message_text& from_raw(std::string_view in) {
  static message_text m;
  for (std::string* part : {&m.sub, &m.title, &m.from, &m.date}) {
    const std::size_t nul = in.find('\0');
    part->assign(in.substr(0, nul));
    in.remove_prefix(nul == std::string_view::npos ? in.size() : nul + 1);
  }
  m.text.assign(in);
  return m;
}

const message_text& from_body(std::string_view in) {
  msg_header h{};
  const std::size_t title = std::min<std::size_t>(in.size(), kTitleField);
  std::memcpy(h.title, in.data(), title);
  in.remove_prefix(title);
  const std::size_t sub = std::min<std::size_t>(in.size(), kSubNameField);
  std::memcpy(h.sub_name, in.data(), sub);
  in.remove_prefix(sub);
  const std::span<const std::uint8_t> body(reinterpret_cast<const std::uint8_t*>(in.data()),
                                           in.size());
  static MessageTexts texts;
  return texts.of(h, body, true);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 7) return 0;
  const std::uint8_t flags = data[0];
  const mail_date packet = {1900 + data[1] * 40, data[2] % 14, data[3] % 33, data[4] % 25,
                            data[5] % 61, data[6] % 61};
  const std::string_view in(reinterpret_cast<const char*>(data + 7), size - 7);
  const message_text& m = (flags & 1) ? from_body(in) : from_raw(in);
  const int copies = (flags & 2) ? 2 : 1;

  // The file and its lines, their room kept from run to run.
  static std::string out;
  static std::vector<std::string_view> lines;
  out.clear();
  MboxWriter writer(packet);
  for (int k = 0; k < copies; ++k) writer.append(out, m);
  if (flags & 1) check(is_utf8(out));
  lines_of(out, lines);
  check(out.ends_with("\n\n"));
  std::size_t at = 0;
  for (int k = 0; k < copies; ++k) at = check_message(lines, at, m);
  check(at == lines.size());
  return 0;
}
