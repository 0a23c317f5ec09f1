// Walking the headers of the message file: each header is read and its body
// passed over, as read_header and a skip of body_length would do, but out
// of large blocks of the file. The lists and the sub and message steps read
// every header of a sub or of the whole file; with one read and one seek
// per header, a packet of 100,000 messages took a third of a second per list.
#pragma once
#include <cstdint>
#include <span>
#include <vector>

#include "platform/pc/file.hpp"
#include "reader/format/msg_header.hpp"

class HeaderWalk {
 public:
  // Starts at the header at offset `from`. The walk reads at offsets of its
  // own and leaves the file's position alone, so another walk may read the
  // same file at the same time.
  HeaderWalk(const pc::File& file, std::int64_t from);

  // The header at position() into h, and position() past its body; false
  // at the end of the file or when it ends inside a header (h is then left
  // empty, and position() is the end of the file, as after read_header).
  bool next(msg_header& h);

  // Offset of the next header.
  std::int64_t position() const { return pos_; }

 private:
  // Bytes of the file at offset into out, from the block; the count.
  long read_at(std::int64_t offset, std::span<std::uint8_t> out);

  const pc::File& file_;
  std::int64_t pos_;
  std::vector<std::uint8_t> block_;
  std::int64_t block_at_ = -1;
};
