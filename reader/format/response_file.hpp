// The response file of a packet: every reply written to it, each a reply
// record followed by its text, which ends with the byte 0x1A. A reply is
// appended; a change to one already written (a new text, a deletion)
// rewrites the file whole, and only a file that is a whole sequence of
// replies. Only a regular file is ever read or written: a symbolic link or
// a FIFO at its name is refused, and nothing waits on one.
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
// left exactly as it was. Returns an empty string, or the reason (the
// system's, or that the name is a link or no file).
std::string append_reply(const std::string& rsp_path, const reply_record& record,
                         std::span<const std::uint8_t> text);

// One reply as the file holds it.
struct ResponseReply {
  std::int64_t offset = 0;  // of its record in the file
  ReplyRecordBytes record_bytes{};  // the record as read, byte for byte
  reply_record record{};            // and decoded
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

// The bytes the contents stand for: each record as read, its text, the
// rest. For split_response's result, the bytes it was given.
std::vector<std::uint8_t> response_bytes(const ResponseContents& contents);

// True when the file is replies and nothing else: no rest, and the last
// text ends with 0x1A. Only such a file may be rewritten.
bool is_whole(const ResponseContents& contents);

// The contents with reply `index` left out, or with its text replaced
// (the record stays as it was read). Every other byte stays.
ResponseContents without_reply(const ResponseContents& contents, std::size_t index);
ResponseContents with_reply_text(ResponseContents contents, std::size_t index,
                                 std::vector<std::uint8_t> text);

// Whether read_response_file follows a symbolic link at the name: the
// reader's own file never (it may rewrite it), a file the user names does.
enum class RspLinks { Refuse, Follow };

// The file read whole and split. A missing file holds no replies; nullopt,
// with error set to why, when it cannot be read (a link when refused, a
// directory, a FIFO or device, no permission).
std::optional<ResponseContents> read_response_file(const std::string& rsp_path, std::string& error,
                                                   RspLinks links = RspLinks::Refuse);
std::optional<ResponseContents> read_response_file(const std::string& rsp_path);

// Writes `after` over the file that held `before`: a new file beside it,
// flushed and renamed over it (its mode kept), or the file removed when no
// reply is left. Refused, with nothing changed, unless `before` is whole
// and the file still holds exactly its bytes. Returns an empty string, or
// the reason.
std::string rewrite_response_file(const std::string& rsp_path, const ResponseContents& before,
                                  const ResponseContents& after);
