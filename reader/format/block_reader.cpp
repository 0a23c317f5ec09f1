// Forward reading in large blocks.
#include "reader/format/block_reader.hpp"

#include <algorithm>
#include <cstring>

std::span<const std::uint8_t> BlockReader::from(std::int64_t offset, std::size_t n) {
  if (offset < at_ || offset > at_ + static_cast<std::int64_t>(filled_)) {
    at_ = offset;
    filled_ = 0;
    seek_ = true;
    end_ = false;
  }
  auto skip = static_cast<std::size_t>(offset - at_);
  if (filled_ - skip < n && !end_) {
    // Keep the bytes from offset on, and fill the rest of the buffer.
    if (skip > 0 && filled_ > skip) std::memmove(buf_.data(), buf_.data() + skip, filled_ - skip);
    filled_ -= skip;
    at_ = offset;
    skip = 0;
    const std::size_t blocks = std::max<std::size_t>(1, (n + kBlockBytes - 1) / kBlockBytes);
    if (buf_.size() < blocks * kBlockBytes) buf_.resize(blocks * kBlockBytes);
    const std::int64_t next = at_ + static_cast<std::int64_t>(filled_);
    if (seek_ && file_.seek(next) != next) end_ = true;
    seek_ = false;
    const std::size_t room = buf_.size() - filled_;
    const long got = end_ ? 0 : file_.read(std::span(buf_).subspan(filled_));
    if (got < static_cast<long>(room)) end_ = true;  // fewer only at the end or on an error
    if (got > 0) filled_ += static_cast<std::size_t>(got);
  }
  return std::span<const std::uint8_t>(buf_).subspan(skip, filled_ - skip);
}
