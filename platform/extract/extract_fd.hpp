// A file descriptor that closes itself.
#pragma once
#include <unistd.h>

#include <utility>

namespace pc::extract {

class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  Fd(Fd&& other) noexcept : fd_(std::exchange(other.fd_, -1)) {}
  Fd& operator=(Fd&& other) noexcept {
    if (this != &other) {
      close();
      fd_ = std::exchange(other.fd_, -1);
    }
    return *this;
  }
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  ~Fd() { close(); }

  int get() const { return fd_; }
  explicit operator bool() const { return fd_ >= 0; }

  // Closes now; false when close reported an error (a write that failed late).
  bool close() {
    if (fd_ < 0) return true;
    const int r = ::close(std::exchange(fd_, -1));
    return r == 0;
  }

 private:
  int fd_ = -1;
};

}  // namespace pc::extract
