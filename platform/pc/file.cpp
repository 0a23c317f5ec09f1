// File handles over POSIX descriptors.
#include "platform/pc/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/pc/dos.hpp"
#include "platform/pc/wait.hpp"

namespace pc {

File::~File() { close(); }

File::File(File&& other) noexcept : fd_(other.fd_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    other.fd_ = -1;
  }
  return *this;
}

std::optional<File> File::open(const std::string& path, Mode mode) {
  int flags = O_CLOEXEC;
  switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::Create: flags |= O_WRONLY | O_CREAT | O_TRUNC; break;
    case Mode::Append: flags |= O_RDWR | O_CREAT | O_APPEND; break;
  }
  const int fd = ::open(dos::native_path(path).c_str(), flags, 0666);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  if (fstat(fd, &st) != 0 || S_ISDIR(st.st_mode)) {
    ::close(fd);
    return std::nullopt;
  }
  return File(fd);
}

long File::read(std::span<std::uint8_t> buf) {
  wait::tick();
  std::size_t got = 0;
  while (got < buf.size()) {
    const ssize_t n = ::read(fd_, buf.data() + got, buf.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return got ? static_cast<long>(got) : -1;
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  return static_cast<long>(got);
}

bool File::write(std::span<const std::uint8_t> bytes) {
  wait::tick();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<std::size_t>(n);
  }
  return true;
}

std::int64_t File::seek(std::int64_t offset) { return ::lseek(fd_, offset, SEEK_SET); }

std::int64_t File::skip(std::int64_t delta) { return ::lseek(fd_, delta, SEEK_CUR); }

std::int64_t File::tell() const { return ::lseek(fd_, 0, SEEK_CUR); }

std::int64_t File::length() const {
  struct stat st {};
  return fstat(fd_, &st) == 0 ? st.st_size : -1;
}

bool File::truncate(std::int64_t len) { return ::ftruncate(fd_, len) == 0; }

bool File::sync() { return ::fsync(fd_) == 0; }

void File::close() {
  if (fd_ >= 0) ::close(fd_);
  fd_ = -1;
}

}  // namespace pc
