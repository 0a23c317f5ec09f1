// File handles over POSIX descriptors.
#include "platform/pc/file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdio>
#include <cstdlib>

#include "platform/pc/dos.hpp"
#include "platform/pc/fd_io.hpp"
#include "platform/pc/wait.hpp"

namespace pc {

File::~File() { close(); }

File::File(File&& other) noexcept : fd_(other.fd_), at_(other.at_), appends_(other.appends_) { other.fd_ = -1; }

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    close();
    fd_ = other.fd_;
    at_ = other.at_;
    appends_ = other.appends_;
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
    const int why = S_ISDIR(st.st_mode) ? EISDIR : errno;
    ::close(fd);
    errno = why;
    return std::nullopt;
  }
  return File(fd, mode);
}

std::optional<File> File::open_regular(const std::string& path, Mode mode) {
  int flags = O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
  switch (mode) {
    case Mode::Read: flags |= O_RDONLY; break;
    case Mode::ReadWrite: flags |= O_RDWR; break;
    case Mode::Create: flags |= O_WRONLY | O_CREAT; break;  // emptied once known regular
    case Mode::Append: flags |= O_RDWR | O_CREAT | O_APPEND; break;
  }
  const int fd = ::open(dos::native_path(path).c_str(), flags, 0666);
  if (fd < 0) return std::nullopt;
  const auto refuse = [fd](int why) -> std::optional<File> {
    ::close(fd);
    errno = why;
    return std::nullopt;
  };
  struct stat st {};
  if (fstat(fd, &st) != 0) return refuse(errno);
  if (S_ISDIR(st.st_mode)) return refuse(EISDIR);
  if (!S_ISREG(st.st_mode)) return refuse(ENXIO);
  const int status = fcntl(fd, F_GETFL);
  if (status < 0 || fcntl(fd, F_SETFL, status & ~O_NONBLOCK) != 0) return refuse(errno);
  if (mode == Mode::Create && ::ftruncate(fd, 0) != 0) return refuse(errno);
  return File(fd, mode);
}

long File::read(std::span<std::uint8_t> buf) {
  wait::tick();
  std::size_t got = 0;
  while (got < buf.size()) {
    const ssize_t n = ::read(fd_, buf.data() + got, buf.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      if (at_ >= 0) at_ += static_cast<std::int64_t>(got);
      return got ? static_cast<long>(got) : -1;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (at_ >= 0) at_ += static_cast<std::int64_t>(got);
  return static_cast<long>(got);
}

bool File::write(std::span<const std::uint8_t> bytes) {
  wait::tick();
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::write(fd_, bytes.data() + done, bytes.size() - done);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      at_ = -1;
      return false;
    }
    done += static_cast<std::size_t>(n);
  }
  at_ = appends_ || at_ < 0 ? -1 : at_ + static_cast<std::int64_t>(done);
  return true;
}

std::int64_t File::seek(std::int64_t offset) { return at_ = ::lseek(fd_, offset, SEEK_SET); }

std::int64_t File::skip(std::int64_t delta) { return at_ = ::lseek(fd_, delta, SEEK_CUR); }

std::int64_t File::tell() const { return at_ >= 0 ? at_ : ::lseek(fd_, 0, SEEK_CUR); }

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

namespace {


// A new file beside the target; removed unless committed.
class TempFile {
 public:
  explicit TempFile(const std::string& target) : path_(target + ".XXXXXX") {
    fd_ = ::mkostemp(path_.data(), O_CLOEXEC);
    if (fd_ < 0) {
      error_ = errno;
      path_.clear();
    }
  }
  ~TempFile() {
    const int saved = errno;
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
    errno = saved;
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool ok() const { return fd_ >= 0; }
  int error() const { return error_; }

  bool write_all(std::span<const std::uint8_t> bytes) { return pc::write_all(fd_, bytes); }

  bool set_mode(mode_t mode) { return ::fchmod(fd_, mode) == 0; }

  // Flushed to the disk, closed and renamed over the target.
  bool commit(const std::string& target) {
    if (::fsync(fd_) != 0) return false;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return false;
    if (::rename(path_.c_str(), target.c_str()) != 0) return false;
    path_.clear();
    return true;
  }

 private:
  std::string path_;
  int fd_ = -1;
  int error_ = 0;
};

// The file that is replaced: a link's target, so that the link stays.
std::string replaced_file(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved)) return resolved;
  return path;
}

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void sync_directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// The whole of a regular file from its start; false on a read error.
bool read_whole(int fd, std::string& out) {
  char buf[4096];
  off_t at = 0;
  for (;;) {
    const ssize_t n = ::pread(fd, buf, sizeof buf, at);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) return false;
    if (n == 0) return true;
    out.append(buf, static_cast<std::size_t>(n));
    at += n;
  }
}

// The new bytes over the old, then cut and flushed; 0, or the errno of the
// step that failed once the old bytes are back.
int rewrite_fd(int fd, std::span<const std::uint8_t> bytes) {
  std::string old;
  if (!read_whole(fd, old)) return errno;
  const auto size = static_cast<off_t>(bytes.size());
  if (write_all_at(fd, bytes, 0) && ::ftruncate(fd, size) == 0 && ::fsync(fd) == 0) return 0;
  const int why = errno;
  // The old bytes lie where the new ones went, in room the file already had.
  const std::span<const std::uint8_t> back{reinterpret_cast<const std::uint8_t*>(old.data()),
                                           old.size()};
  if (write_all_at(fd, back, 0)) {
    (void)::ftruncate(fd, static_cast<off_t>(old.size()));
    (void)::fsync(fd);
  }
  return why;
}

int rewrite(const std::string& native, std::span<const std::uint8_t> bytes) {
  std::optional<File> file = File::open_regular(native, File::Mode::ReadWrite);
  if (!file) return errno;
  return rewrite_fd(file->fd(), bytes);
}

int replace(const std::string& native, std::span<const std::uint8_t> bytes) {
  struct stat old {};
  const bool exists = ::stat(native.c_str(), &old) == 0;
  if (!exists && errno != ENOENT) return errno;
  if (exists && !S_ISREG(old.st_mode)) return S_ISDIR(old.st_mode) ? EISDIR : ENXIO;
  // A file that may not be written stays as it is.
  if (exists && ::access(native.c_str(), W_OK) != 0) return errno;
  const std::string target = exists ? replaced_file(native) : native;

  TempFile tmp(target);
  if (!tmp.ok()) return exists ? rewrite(target, bytes) : tmp.error();
  if (!tmp.set_mode(exists ? (old.st_mode & 07777) : new_file_mode())) return errno;
  if (!tmp.write_all(bytes)) return errno;
  if (!tmp.commit(target)) return errno;
  sync_directory_of(target);
  return 0;
}

// False with errno set to why.
bool succeeded(int why) {
  if (why == 0) return true;
  errno = why;
  return false;
}

}  // namespace

bool replace_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  return succeeded(replace(dos::native_path(path), bytes));
}

bool rewrite_file(const std::string& path, std::span<const std::uint8_t> bytes) {
  return succeeded(rewrite(dos::native_path(path), bytes));
}

}  // namespace pc
