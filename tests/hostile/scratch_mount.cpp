#include "hostile/scratch_mount.hpp"

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace hostile {

ScratchMount::ScratchMount(std::filesystem::path dir, const std::string& options)
    : dir_(std::move(dir)), options_(options) {
  if (::mount("tmpfs", dir_.c_str(), "tmpfs", MS_NOSUID | MS_NODEV, options_.c_str()) == 0) {
    mounted_ = true;
  } else {
    error_ = std::strerror(errno);
  }
}

ScratchMount::~ScratchMount() {
  if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
}

bool ScratchMount::make_read_only() {
  const std::string options = options_;
  if (::mount("tmpfs", dir_.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY | MS_NOSUID | MS_NODEV,
              options.c_str()) == 0) {
    return true;
  }
  error_ = std::strerror(errno);
  return false;
}

std::size_t ScratchMount::fill(const std::string& name) {
  const int fd = ::open((dir_ / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) return 0;
  const std::vector<char> block(4096, 'f');
  std::size_t total = 0;
  for (;;) {
    const ssize_t n = ::write(fd, block.data(), block.size());
    if (n <= 0) break;
    total += static_cast<std::size_t>(n);
  }
  // Single bytes into what the last page left.
  while (::write(fd, block.data(), 1) == 1) ++total;
  ::close(fd);
  return total;
}

}  // namespace hostile
