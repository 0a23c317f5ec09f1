// Appending to the response file and splitting it into replies.
#include "reader/format/response_file.hpp"

#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/pc/dos.hpp"
#include "platform/pc/file.hpp"
#include "platform/pc/regular_file.hpp"

namespace {

// A whole record, as this program writes it, at offset `at`.
bool record_at(std::span<const std::uint8_t> bytes, std::size_t at) {
  return at <= bytes.size() && bytes.size() - at >= kReplyRecordBytes &&
         is_reply_record(bytes.subspan(at).first<kReplyRecordBytes>());
}

// The end of the text that starts at `from`: just past the 0x1A before the
// next record; else past the last 0x1A; else the end of the bytes. Sets
// `more` when a record follows.
std::size_t text_end(std::span<const std::uint8_t> bytes, std::size_t from, bool& more) {
  more = false;
  if (from >= bytes.size()) return bytes.size();
  // memchr/memrchr: the end bytes are found a word at a time, not byte by
  // byte. A record can follow only an end byte before `records_end`, with
  // the whole record's size left after it.
  const std::uint8_t* const base = bytes.data();
  const std::uint8_t* const end = base + bytes.size();
  const std::uint8_t* p = base + from;
  const std::uint8_t* const records_end =
      bytes.size() - from > kReplyRecordBytes ? end - kReplyRecordBytes : p;
  for (; p < records_end; ++p) {
    p = static_cast<const std::uint8_t*>(
        std::memchr(p, kEndOfText, static_cast<std::size_t>(records_end - p)));
    if (!p) break;
    if (is_reply_record(std::span<const std::uint8_t, kReplyRecordBytes>(p + 1, kReplyRecordBytes))) {
      more = true;
      return static_cast<std::size_t>(p + 1 - base);
    }
  }
  const void* last = ::memrchr(base + from, kEndOfText, bytes.size() - from);
  return last ? static_cast<std::size_t>(static_cast<const std::uint8_t*>(last) - base) + 1
              : bytes.size();
}

}  // namespace

std::string append_reply(const std::string& rsp_path, const reply_record& record,
                         std::span<const std::uint8_t> text) {
  pc::RegularFile f = pc::RegularFile::open(rsp_path, pc::RegularFile::Mode::Append);
  if (!f.is_open()) return f.error();
  const std::int64_t before = f.length();
  const auto head = encode_reply(record);
  std::vector<std::uint8_t> bytes(head.begin(), head.end());
  bytes.insert(bytes.end(), text.begin(), text.end());
  if (before >= 0 && f.write_all(bytes) && f.sync()) return {};
  const std::string why = std::strerror(errno);
  if (before >= 0) f.truncate(before);  // never a torn record
  return why;
}

ResponseContents split_response(std::span<const std::uint8_t> bytes) {
  ResponseContents out;
  // Room for as many replies as the bytes can hold (a record and an end
  // byte each, the last one's end byte aside), up to kRoomFor, so that
  // none is moved while the vector grows in a small file.
  constexpr std::size_t kRoomFor = 64;
  bool more = record_at(bytes, 0);
  if (more) out.replies.reserve(std::min((bytes.size() + 1) / (kReplyRecordBytes + 1), kRoomFor));
  std::size_t pos = 0;
  while (more) {
    // Each reply made in its place.
    ResponseReply& reply = out.replies.emplace_back();
    reply.offset = static_cast<std::int64_t>(pos);
    const auto head = bytes.subspan(pos).first<kReplyRecordBytes>();
    std::copy(head.begin(), head.end(), reply.record_bytes.begin());
    reply.record = decode_reply(head);
    const std::size_t from = pos + kReplyRecordBytes;
    pos = text_end(bytes, from, more);
    reply.text.assign(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                      bytes.begin() + static_cast<std::ptrdiff_t>(pos));
  }
  out.rest_offset = static_cast<std::int64_t>(pos);
  out.rest.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end());
  return out;
}

std::vector<std::uint8_t> response_bytes(const ResponseContents& contents) {
  std::size_t total = contents.rest.size();
  for (const ResponseReply& r : contents.replies) total += r.record_bytes.size() + r.text.size();
  // Sized once, then each piece copied to its place.
  std::vector<std::uint8_t> out(total);
  std::uint8_t* at = out.data();
  const auto put = [&at](const std::uint8_t* p, std::size_t n) {
    if (n != 0) std::memcpy(at, p, n);
    at += n;
  };
  for (const ResponseReply& r : contents.replies) {
    put(r.record_bytes.data(), r.record_bytes.size());
    put(r.text.data(), r.text.size());
  }
  put(contents.rest.data(), contents.rest.size());
  return out;
}

bool is_whole(const ResponseContents& contents) {
  if (!contents.rest.empty()) return false;
  if (contents.replies.empty()) return true;
  const std::vector<std::uint8_t>& last = contents.replies.back().text;
  return !last.empty() && last.back() == kEndOfText;
}

namespace {

// The offsets that follow from the replies' sizes.
void renumber(ResponseContents& contents) {
  std::int64_t at = 0;
  for (ResponseReply& r : contents.replies) {
    r.offset = at;
    at += static_cast<std::int64_t>(kReplyRecordBytes + r.text.size());
  }
  contents.rest_offset = at;
}

}  // namespace

ResponseContents without_reply(const ResponseContents& contents, std::size_t index) {
  if (index >= contents.replies.size()) return contents;
  // Built from the replies kept: no copy of the one left out, none moved up.
  ResponseContents out;
  out.replies.reserve(contents.replies.size() - 1);
  const auto gone = contents.replies.begin() + static_cast<std::ptrdiff_t>(index);
  out.replies.insert(out.replies.end(), contents.replies.begin(), gone);
  out.replies.insert(out.replies.end(), gone + 1, contents.replies.end());
  out.rest = contents.rest;
  renumber(out);
  return out;
}

ResponseContents with_reply_text(ResponseContents contents, std::size_t index,
                                 std::vector<std::uint8_t> text) {
  if (index < contents.replies.size()) {
    contents.replies[index].text = std::move(text);
    renumber(contents);
  }
  return contents;
}

std::optional<ResponseContents> read_response_file(const std::string& rsp_path, std::string& error,
                                                   RspLinks links) {
  error.clear();
  pc::RegularFile f = pc::RegularFile::open(
      rsp_path, pc::RegularFile::Mode::Read,
      links == RspLinks::Follow ? pc::RegularFile::Links::Follow : pc::RegularFile::Links::Refuse);
  if (!f.is_open()) {
    if (errno == ENOENT) return ResponseContents{};
    error = f.error();
    return std::nullopt;
  }
  std::vector<std::uint8_t> bytes;
  if (!f.read_all(bytes)) {
    error = std::strerror(errno);
    return std::nullopt;
  }
  return split_response(bytes);
}

std::optional<ResponseContents> read_response_file(const std::string& rsp_path) {
  std::string error;
  return read_response_file(rsp_path, error);
}

namespace {

// Whether `bytes` are exactly response_bytes(contents), compared piece by
// piece in place.
bool holds(std::span<const std::uint8_t> bytes, const ResponseContents& contents) {
  std::size_t at = 0;
  const auto piece = [&](const std::uint8_t* p, std::size_t n) {
    if (bytes.size() - at < n) return false;
    if (n != 0 && std::memcmp(bytes.data() + at, p, n) != 0) return false;
    at += n;
    return true;
  };
  for (const ResponseReply& r : contents.replies) {
    if (!piece(r.record_bytes.data(), r.record_bytes.size()) ||
        !piece(r.text.data(), r.text.size())) {
      return false;
    }
  }
  return piece(contents.rest.data(), contents.rest.size()) && at == bytes.size();
}

}  // namespace

std::string rewrite_response_file(const std::string& rsp_path, const ResponseContents& before,
                                  const ResponseContents& after) {
  if (!is_whole(before)) return "it is not replies alone";
  pc::RegularFile f = pc::RegularFile::open(rsp_path, pc::RegularFile::Mode::Read);
  if (!f.is_open()) return f.error();
  std::vector<std::uint8_t> now;
  if (!f.read_all(now)) return std::strerror(errno);
  if (!holds(now, before)) return "it changed meanwhile";
  if (after.replies.empty() && after.rest.empty()) {
    if (::unlink(pc::dos::native_path(rsp_path).c_str()) != 0) return std::strerror(errno);
    return {};
  }
  errno = 0;
  if (!pc::replace_file(rsp_path, response_bytes(after))) {
    return errno != 0 ? std::strerror(errno) : "it cannot be written";
  }
  return {};
}
