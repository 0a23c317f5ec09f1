#include "platform/pc/fd_io.hpp"

#include <unistd.h>

#include <cerrno>

namespace pc {
namespace {

// One loop for both: write at the file position (at < 0) or at an offset.
bool write_loop(int fd, const std::uint8_t* p, std::size_t n, off_t at) {
  while (n > 0) {
    const ssize_t w = at < 0 ? ::write(fd, p, n) : ::pwrite(fd, p, n, at);
    if (w < 0 && errno == EINTR) continue;
    if (w < 0) return false;
    if (w == 0) {
      errno = ENOSPC;
      return false;
    }
    p += w;
    n -= static_cast<std::size_t>(w);
    if (at >= 0) at += w;
  }
  return true;
}

}  // namespace

bool write_all(int fd, std::span<const std::uint8_t> bytes) {
  return write_loop(fd, bytes.data(), bytes.size(), -1);
}

bool write_all(int fd, std::string_view bytes) {
  return write_loop(fd, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(), -1);
}

bool write_all_at(int fd, std::span<const std::uint8_t> bytes, off_t at) {
  return write_loop(fd, bytes.data(), bytes.size(), at < 0 ? 0 : at);
}

}  // namespace pc
