// Headers of the message file out of large blocks.
#include "reader/format/header_walk.hpp"

#include <algorithm>
#include <array>
#include <cstring>

namespace {

constexpr std::size_t kBlockBytes = 64 * 1024;

}  // namespace

HeaderWalk::HeaderWalk(pc::File& file, std::int64_t from) : file_(file), pos_(from) {}

long HeaderWalk::read_at(std::int64_t offset, std::span<std::uint8_t> out) {
  const auto end = [this] { return block_at_ + static_cast<std::int64_t>(block_.size()); };
  if (block_at_ < 0 || offset < block_at_ || offset + static_cast<std::int64_t>(out.size()) > end()) {
    block_.resize(kBlockBytes);
    long got = file_.seek(offset) == offset ? file_.read(block_) : -1;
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
