// A file read forward in large blocks, its bytes handed out in place: a
// window of the file stays good until the next call.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "platform/pc/file.hpp"

class BlockReader {
 public:
  // Reading starts at `from`; the reader moves the file's position.
  BlockReader(pc::File& file, std::int64_t from) : file_(file), at_(from) {}

  // The bytes of the file from `offset` on that are loaded: at least n of
  // them unless the file ends first, and more as far as the buffer holds.
  // Going back before the window of the last call reads again. The buffer
  // is a whole number of blocks, or less where the file ends sooner.
  std::span<const std::uint8_t> from(std::int64_t offset, std::size_t n);

  static constexpr std::size_t kBlockBytes = 128 * 1024;

 private:
  pc::File& file_;
  std::unique_ptr<std::uint8_t[]> buf_;  // not zeroed: only filled_ bytes are read
  std::size_t size_ = 0;
  std::int64_t at_;  // file offset of buf_[0]
  std::size_t filled_ = 0;
  bool seek_ = true;  // the file's position is not at_ + filled_
  bool end_ = false;  // the file ends at at_ + filled_
};
