// Reply records, field by field.
#include "reader/format/reply_record.hpp"

#include <algorithm>
#include <cstring>

using namespace reply_fields;

namespace {

void put_text(std::uint8_t* field, std::size_t size, const char* text) {
  std::memset(field, 0, size);
  std::memcpy(field, text, strnlen(text, size - 1));
}

template <std::size_t N>
void get_text(char (&text)[N], const std::uint8_t* field) {
  // memchr rather than a loop over the bytes: the same first NUL.
  const auto* nul = static_cast<const std::uint8_t*>(std::memchr(field, 0, N - 1));
  const std::size_t n = nul ? static_cast<std::size_t>(nul - field) : N - 1;
  std::memcpy(text, field, n);
  std::memset(text + n, 0, N - n);
}

}  // namespace

ReplyRecordBytes encode_reply(const reply_record& r) {
  ReplyRecordBytes b{};
  put_text(b.data() + kTitleAt, kTitleSize, r.title);
  put_text(b.data() + kSubNameAt, kSubNameSize, r.sub_name);
  put_text(b.data() + kTagAt, kTagSize, r.tag);
  put_text(b.data() + kRepliedTitleAt, kRepliedTitleSize, r.replied_title);
  put_text(b.data() + kRepliedSenderAt, kRepliedSenderSize, r.replied_sender);
  return b;
}

reply_record decode_reply(std::span<const std::uint8_t, kReplyRecordBytes> b) {
  reply_record r;  // get_text writes every byte of each field
  get_text(r.title, b.data() + kTitleAt);
  get_text(r.sub_name, b.data() + kSubNameAt);
  get_text(r.tag, b.data() + kTagAt);
  get_text(r.replied_title, b.data() + kRepliedTitleAt);
  get_text(r.replied_sender, b.data() + kRepliedSenderAt);
  return r;
}

bool is_reply_record(std::span<const std::uint8_t, kReplyRecordBytes> b) {
  return std::memcmp(b.data() + kTagAt, kReplyTag, kTagSize) == 0;
}
