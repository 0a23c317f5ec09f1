// Appending whole: write, sync, or cut back to the old length.
#include "reader/format/append_file.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/pc/fd_io.hpp"

namespace {

// Closes the descriptor when it goes out of scope.
struct Fd {
  int fd;
  explicit Fd(int d) : fd(d) {}
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() {
    if (fd >= 0) ::close(fd);
  }
};

// Why open failed, in words for the notice.
std::string open_failure(int err) {
  switch (err) {
    case ELOOP: return "is a symbolic link";
    case EISDIR: return "is a directory";
    case ENXIO: return "is not a regular file";  // a FIFO with no reader, a socket
    default: return std::strerror(err);
  }
}

std::string not_regular(const struct stat& st) {
  return S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file";
}


}  // namespace

std::string append_to_file(const std::string& path, std::string_view bytes) {
  // O_NONBLOCK: opening a FIFO must not wait for a reader; O_NOFOLLOW: a
  // link is not followed to some other file. A file this call makes is
  // removed again when the write fails.
  constexpr int kFlags = O_WRONLY | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
  bool created = false;
  Fd f{::open(path.c_str(), kFlags)};
  if (f.fd < 0 && errno == ENOENT) {
    f.fd = ::open(path.c_str(), kFlags | O_CREAT | O_EXCL, 0666);
    created = f.fd >= 0;
  }
  if (f.fd < 0) return open_failure(errno);
  struct stat st {};
  if (::fstat(f.fd, &st) != 0) return std::strerror(errno);
  if (!S_ISREG(st.st_mode)) return not_regular(st);
  if (pc::write_all(f.fd, bytes) && ::fsync(f.fd) == 0) return {};
  const std::string why = std::strerror(errno);
  if (created) {
    ::unlink(path.c_str());
  } else if (::ftruncate(f.fd, st.st_size) != 0) {
    return why + " (and the file could not be cut back)";
  }
  return why;
}
