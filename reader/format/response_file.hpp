// The response file of a packet: every reply written to it, each a reply
// record followed by its text, which ends with the byte 0x1A. The file is
// only ever appended to.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "reader/format/reply_record.hpp"

// The byte that ends every reply text.
constexpr std::uint8_t kEndOfText = 0x1A;

// Appends one reply: its record, then the text. On any failure the file is
// left exactly as it was. Returns an empty string, or the system's reason.
std::string append_reply(const std::string& rsp_path, const reply_record& record,
                         std::span<const std::uint8_t> text);

// One reply as the file holds it.
struct ResponseReply {
  std::int64_t offset = 0;  // of its record in the file
  reply_record record{};
  // The bytes after the record up to the next record: they end with 0x1A
  // unless the file was cut short inside them.
  std::vector<std::uint8_t> text;
};

struct ResponseContents {
  std::vector<ResponseReply> replies;
  // What follows the last reply's 0x1A and is no record: a torn record or
  // bytes of some other kind, from rest_offset (the file's size when none).
  std::int64_t rest_offset = 0;
  std::vector<std::uint8_t> rest;
};

// Splits a response file into its replies. A record is known by its tag
// and starts the file or follows a 0x1A; each text runs up to the 0x1A
// before the next record, the last one up to the last 0x1A after it (to the
// end when there is none).
ResponseContents split_response(std::span<const std::uint8_t> bytes);

// The file read whole and split. A missing file holds no replies; nullopt,
// with errno telling why, when it cannot be read.
std::optional<ResponseContents> read_response_file(const std::string& rsp_path);
