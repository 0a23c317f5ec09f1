// Headers of the message file out of large blocks.
#include "reader/format/header_walk.hpp"

#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

// Up to out.size() bytes at offset, fewer only at the end of the file;
// the count, or -1 on an error. The file's position does not move.
long read_positioned(int fd, std::int64_t offset, std::span<std::uint8_t> out) {
  std::size_t got = 0;
  while (got < out.size()) {
    const ssize_t n = ::pread(fd, out.data() + got, out.size() - got, static_cast<off_t>(offset) + static_cast<off_t>(got));
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

}  // namespace

HeaderWalk::HeaderWalk(const pc::File& file, std::int64_t from) : file_(file), pos_(from) {}

long HeaderWalk::read_at(std::int64_t offset, std::span<std::uint8_t> out) {
  const auto end = [this] { return block_at_ + static_cast<std::int64_t>(block_.size()); };
  if (block_at_ < 0 || offset < block_at_ || offset + static_cast<std::int64_t>(out.size()) > end()) {
    block_.resize(kBlockBytes);
    const long got = offset >= 0 ? read_positioned(file_.fd(), offset, block_) : -1;
    block_.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    block_at_ = offset;
  }
  const std::int64_t n = std::clamp<std::int64_t>(end() - offset, 0, static_cast<std::int64_t>(out.size()));
  if (n > 0) std::memcpy(out.data(), block_.data() + (offset - block_at_), static_cast<std::size_t>(n));
  return static_cast<long>(n);
}

bool HeaderWalk::next(msg_header& h) {
  std::array<std::uint8_t, kHeaderBytes> bytes{};
  const long got = read_at(pos_, bytes);
  if (got < kHeaderBytes) {
    if (got > 0) {
      h = msg_header{};
      pos_ += got;
    }
    return false;
  }
  h = decode_header(bytes);
  pos_ += kHeaderBytes + static_cast<std::int64_t>(h.body_length);
  return true;
}
