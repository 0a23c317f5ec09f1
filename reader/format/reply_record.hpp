// The record in front of every reply in the response file: 337 bytes, five
// text fields, each NUL-terminated with the rest of its field zero.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

// Field sizes in their order in the record, and the offsets that follow.
namespace reply_fields {

constexpr std::size_t kTitleSize = 81;          // the title typed at the prompt
constexpr std::size_t kSubNameSize = 85;        // sub_name of the message replied to
constexpr std::size_t kTagSize = 9;             // kReplyTag
constexpr std::size_t kRepliedTitleSize = 81;   // title of the message replied to
constexpr std::size_t kRepliedSenderSize = 81;  // its name line

constexpr std::size_t kTitleAt = 0;
constexpr std::size_t kSubNameAt = kTitleAt + kTitleSize;
constexpr std::size_t kTagAt = kSubNameAt + kSubNameSize;
constexpr std::size_t kRepliedTitleAt = kTagAt + kTagSize;
constexpr std::size_t kRepliedSenderAt = kRepliedTitleAt + kRepliedTitleSize;

}  // namespace reply_fields

constexpr std::size_t kReplyRecordBytes = 337;
static_assert(reply_fields::kRepliedSenderAt + reply_fields::kRepliedSenderSize ==
                  kReplyRecordBytes,
              "the fields fill the record");

constexpr char kReplyTag[] = "quillpak";
static_assert(sizeof kReplyTag == reply_fields::kTagSize, "the tag and its NUL fill the field");

struct reply_record {
  char title[reply_fields::kTitleSize];
  char sub_name[reply_fields::kSubNameSize];
  char tag[reply_fields::kTagSize];
  char replied_title[reply_fields::kRepliedTitleSize];
  char replied_sender[reply_fields::kRepliedSenderSize];
};

using ReplyRecordBytes = std::array<std::uint8_t, kReplyRecordBytes>;

// Each text up to its NUL, at most its field's size less one.
ReplyRecordBytes encode_reply(const reply_record& r);

// Each text up to its field's first NUL; a field without one loses its
// last byte to the NUL.
reply_record decode_reply(std::span<const std::uint8_t, kReplyRecordBytes> bytes);

// True when the bytes are a record as this program writes it: the tag field
// holds kReplyTag.
bool is_reply_record(std::span<const std::uint8_t, kReplyRecordBytes> bytes);
