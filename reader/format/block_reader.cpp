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
    if (skip > 0 && filled_ > skip) std::memmove(buf_.get(), buf_.get() + skip, filled_ - skip);
    filled_ -= skip;
    at_ = offset;
    skip = 0;
    const std::int64_t next = at_ + static_cast<std::int64_t>(filled_);
    const std::size_t blocks = std::max<std::size_t>(1, (n + kBlockBytes - 1) / kBlockBytes);
    std::size_t want = blocks * kBlockBytes;
    // No more than the file holds, and a byte over it so that the read that
    // reaches the end comes up short; never less than n.
    const std::int64_t left = file_.length() - next;
    if (left >= 0 && static_cast<std::uint64_t>(left) < want - filled_) {
      want = std::max(n, filled_ + static_cast<std::size_t>(left) + 1);
    }
    if (size_ < want) {
      auto bigger = std::make_unique_for_overwrite<std::uint8_t[]>(want);
      if (filled_ > 0) std::memcpy(bigger.get(), buf_.get(), filled_);
      buf_ = std::move(bigger);
      size_ = want;
    }
    if (seek_ && file_.seek(next) != next) end_ = true;
    seek_ = false;
    const std::size_t room = size_ - filled_;
    const long got = end_ ? 0 : file_.read(std::span(buf_.get() + filled_, room));
    if (got < static_cast<long>(room)) end_ = true;  // fewer only at the end or on an error
    if (got > 0) filled_ += static_cast<std::size_t>(got);
  }
  return std::span<const std::uint8_t>(buf_.get(), filled_).subspan(skip);
}
