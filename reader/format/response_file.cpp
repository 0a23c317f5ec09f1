// Appending to the response file and splitting it into replies.
#include "reader/format/response_file.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "platform/pc/file.hpp"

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
  for (std::size_t i = from; i < bytes.size(); ++i) {
    if (bytes[i] == kEndOfText && record_at(bytes, i + 1)) {
      more = true;
      return i + 1;
    }
  }
  const auto tail = bytes.subspan(from);
  const auto last = std::find(tail.rbegin(), tail.rend(), kEndOfText);
  return last == tail.rend() ? bytes.size() : from + static_cast<std::size_t>(tail.rend() - last);
}

}  // namespace

std::string append_reply(const std::string& rsp_path, const reply_record& record,
                         std::span<const std::uint8_t> text) {
  auto f = pc::File::open(rsp_path, pc::File::Mode::Append);
  if (!f) return std::strerror(errno);
  const std::int64_t before = f->length();
  const auto head = encode_reply(record);
  std::vector<std::uint8_t> bytes(head.begin(), head.end());
  bytes.insert(bytes.end(), text.begin(), text.end());
  if (before >= 0 && f->write(bytes) && f->sync()) return {};
  const std::string why = std::strerror(errno);
  if (before >= 0) f->truncate(before);  // never a torn record
  return why;
}

ResponseContents split_response(std::span<const std::uint8_t> bytes) {
  ResponseContents out;
  std::size_t pos = 0;
  for (bool more = record_at(bytes, 0); more;) {
    ResponseReply reply;
    reply.offset = static_cast<std::int64_t>(pos);
    reply.record = decode_reply(bytes.subspan(pos).first<kReplyRecordBytes>());
    const std::size_t from = pos + kReplyRecordBytes;
    pos = text_end(bytes, from, more);
    reply.text.assign(bytes.begin() + static_cast<std::ptrdiff_t>(from),
                      bytes.begin() + static_cast<std::ptrdiff_t>(pos));
    out.replies.push_back(std::move(reply));
  }
  out.rest_offset = static_cast<std::int64_t>(pos);
  out.rest.assign(bytes.begin() + static_cast<std::ptrdiff_t>(pos), bytes.end());
  return out;
}

std::optional<ResponseContents> read_response_file(const std::string& rsp_path) {
  std::optional<pc::File> f = pc::File::open(rsp_path, pc::File::Mode::Read);
  if (!f) {
    if (errno == ENOENT) return ResponseContents{};
    return std::nullopt;
  }
  const std::int64_t length = f->length();
  if (length < 0) return std::nullopt;
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(length));
  const long got = f->read(bytes);
  if (got < 0) return std::nullopt;
  bytes.resize(static_cast<std::size_t>(got));
  return split_response(bytes);
}
