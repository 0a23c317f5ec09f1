// The response file described line by line.
#include "reader/format/replies_report.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdint>
#include <cstring>
#include <string_view>

#include "platform/pc/dos.hpp"
#include "reader/format/charset.hpp"

namespace {

// True when one of the eight bytes of w is a control byte (below 0x20, or
// 0x7F).
bool control_in(std::uint64_t w) {
  constexpr std::uint64_t kOnes = 0x0101010101010101u, kHigh = 0x8080808080808080u;
  const std::uint64_t below_space = (w - kOnes * 0x20) & ~w & kHigh;
  const std::uint64_t v = w ^ (kOnes * 0x7F);
  const std::uint64_t del = (v - kOnes) & ~v & kHigh;
  return (below_space | del) != 0;
}

// A record's text field as it can be printed, after what out holds:
// control bytes in caret form, a title's final CR (the Enter that ended it)
// left out.
void append_carets(std::string& out, std::string_view field) {
  // A walk by pointer; the bytes since the last control byte go in as one.
  const char* p = field.data();
  const char* const end = p + field.size();
  // Where fewer than eight bytes are left.
  const char* const words_end = field.size() >= 8 ? end - 7 : p;
  const char* run = p;
  while (p != end) {
    // Eight bytes at a time while none is a control byte.
    for (std::uint64_t w; p < words_end; p += sizeof w) {
      std::memcpy(&w, p, sizeof w);
      if (control_in(w)) break;
    }
    if (p == end) break;
    const auto b = static_cast<unsigned char>(*p++);
    if (b >= 0x20 && b != 0x7F) continue;
    out.append(run, static_cast<std::size_t>(p - 1 - run));
    const char caret[2] = {'^', b == 0x7F ? '?' : static_cast<char>(b + 0x40)};
    out.append(caret, sizeof caret);
    run = p;
  }
  out.append(run, static_cast<std::size_t>(end - run));
}

void append_printable(std::string& out, std::string_view field, bool utf8, bool drop_final_cr) {
  if (drop_final_cr && !field.empty() && field.back() == '\r') field.remove_suffix(1);
  if (!utf8) {
    append_carets(out, field);
    return;
  }
  std::string plain;
  append_carets(plain, field);
  append_cp437_as_utf8(out, plain);
}

template <std::size_t N>
std::string_view text_of(const char (&field)[N]) {
  return {field, strnlen(field, N)};
}

std::size_t text_length(const ResponseReply& r) {
  const std::size_t n = r.text.size();
  return n > 0 && r.text.back() == kEndOfText ? n - 1 : n;
}

std::string damage_of(const ResponseContents& c) {
  if (!c.rest.empty()) {
    return std::to_string(c.rest.size()) + " bytes at offset " + std::to_string(c.rest_offset) +
           " are not a reply";
  }
  return "reply " + std::to_string(c.replies.size()) + " is cut short (no end byte 0x1A)";
}

}  // namespace

std::string describe_replies(const ResponseContents& contents, bool utf8) {
  std::string out;
  // Room for a reply's labels, numbers and short fields, so that the text
  // is not moved as it grows.
  constexpr std::size_t kTypicalReply = 192;
  out.reserve(contents.replies.size() * kTypicalReply + 64);
  int n = 0;
  // Each piece goes straight after the last: no line is built on its own.
  // A label goes in with the line end before it.
  const auto line = [&](std::string_view lf_label, std::string_view field, bool drop_final_cr) {
    out += lf_label;
    append_printable(out, field, utf8, drop_final_cr);
  };
  for (const ResponseReply& r : contents.replies) {
    const reply_record& rec = r.record;
    out += "reply ";
    out += std::to_string(++n);
    line("\n  title:      ", text_of(rec.title), true);
    line("\n  sub:        ", text_of(rec.sub_name), false);
    line("\n  replied to: ", text_of(rec.replied_title), false);
    line("\n  sender:     ", text_of(rec.replied_sender), false);
    const std::size_t length = text_length(r);
    out += "\n  text:       ";
    out += std::to_string(length);
    out += length == 1 ? " byte\n" : " bytes\n";
  }
  if (!is_whole(contents)) out += "damaged: " + damage_of(contents) + "\n";
  return out;
}

RepliesReport report_replies(const std::string& rsp_path) {
  RepliesReport report;
  // A missing file reads as no replies; one the user names must be there.
  struct stat st {};
  if (::stat(pc::dos::native_path(rsp_path).c_str(), &st) != 0) {
    report.err = rsp_path + ": " + std::strerror(errno) + "\n";
    report.status = 1;
    return report;
  }
  std::string error;
  const std::optional<ResponseContents> contents =
      read_response_file(rsp_path, error, RspLinks::Follow);
  if (!contents) {
    report.err = rsp_path + ": " + error + "\n";
    report.status = 1;
    return report;
  }
  report.out = describe_replies(*contents, locale_is_utf8());
  if (!is_whole(*contents)) report.status = 1;
  return report;
}
