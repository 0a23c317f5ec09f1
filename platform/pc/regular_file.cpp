// Regular files only: O_NOFOLLOW and O_NONBLOCK at the open, fstat after.
#include "platform/pc/regular_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/pc/dos.hpp"
#include "platform/pc/fd_io.hpp"

namespace pc {
namespace {

int open_flags(RegularFile::Mode mode, RegularFile::Links links) {
  // O_NONBLOCK: opening a FIFO returns at once instead of waiting for its
  // other end; the fstat below then refuses it.
  int flags = O_CLOEXEC | O_NONBLOCK;
  if (mode != RegularFile::Mode::Read || links == RegularFile::Links::Refuse) flags |= O_NOFOLLOW;
  switch (mode) {
    case RegularFile::Mode::Read: flags |= O_RDONLY; break;
    case RegularFile::Mode::Append: flags |= O_RDWR | O_CREAT | O_APPEND; break;
    case RegularFile::Mode::CreateNew: flags |= O_WRONLY | O_CREAT | O_EXCL; break;
  }
  return flags;
}

}  // namespace

std::string base_name(const std::string& path) {
  const std::string native = dos::native_path(path);
  const std::size_t slash = native.find_last_of('/');
  return slash == std::string::npos ? native : native.substr(slash + 1);
}

RegularFile::~RegularFile() {
  if (fd_ >= 0) ::close(fd_);
}

RegularFile::RegularFile(RegularFile&& other) noexcept
    : fd_(other.fd_), error_(std::move(other.error_)) {
  other.fd_ = -1;
}

RegularFile& RegularFile::operator=(RegularFile&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.fd_;
    error_ = std::move(other.error_);
    other.fd_ = -1;
  }
  return *this;
}

RegularFile RegularFile::open(const std::string& path, Mode mode, Links links) {
  RegularFile f;
  const std::string native = dos::native_path(path);
  const int fd = ::open(native.c_str(), open_flags(mode, links), 0666);
  if (fd < 0) {
    const int why = errno;
    struct stat st {};
    const bool link = ::lstat(native.c_str(), &st) == 0 && S_ISLNK(st.st_mode);
    f.error_ = link && why == ELOOP ? base_name(path) + " is a link" : std::strerror(why);
    errno = why;
    return f;
  }
  struct stat st {};
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const int why = errno;
    ::close(fd);
    f.error_ = base_name(path) + " is not a file";
    errno = S_ISDIR(st.st_mode) ? EISDIR : (why ? why : EINVAL);
    return f;
  }
  // A regular file never blocks; reads and writes go as usual. F_SETFL
  // takes the status flags of the open less O_NONBLOCK and ignores the rest.
  ::fcntl(fd, F_SETFL, open_flags(mode, links) & ~O_NONBLOCK);
  f.fd_ = fd;
  return f;
}

bool RegularFile::read_all(std::vector<std::uint8_t>& out) {
  out.clear();
  if (::lseek(fd_, 0, SEEK_SET) < 0) return false;
  std::uint8_t buf[16 * 1024];
  for (;;) {
    const ssize_t n = ::read(fd_, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.insert(out.end(), buf, buf + n);
  }
}

bool RegularFile::write_all(std::span<const std::uint8_t> bytes) {
  return pc::write_all(fd_, bytes);
}

std::int64_t RegularFile::length() const {
  struct stat st {};
  return ::fstat(fd_, &st) == 0 ? st.st_size : -1;
}

bool RegularFile::truncate(std::int64_t length) { return ::ftruncate(fd_, length) == 0; }

bool RegularFile::sync() { return ::fsync(fd_) == 0; }

}  // namespace pc
