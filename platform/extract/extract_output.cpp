// The destination of packet extraction: temporary file, rename, byte budget.
#include "platform/extract/extract_output.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>

namespace pc::extract {
namespace {

constexpr std::size_t buffer_bytes = 64 * 1024;
constexpr int create_flags = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;

std::string failure(const char* what, const std::string& name, int err) {
  return std::string(what) + " " + name + ": " + std::strerror(err);
}

// A file being written under a temporary name; removed unless renamed.
class TempFile {
 public:
  explicit TempFile(int dir) : dir_(dir) {}
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;
  ~TempFile() {
    fd_.close();
    if (!name_.empty()) unlinkat(dir_, name_.c_str(), 0);
  }

  // Creates a fresh name beside the target; errno is kept on failure.
  bool create() {
    static std::random_device seed;
    static std::mt19937_64 random(seed());
    for (int attempt = 0; attempt < 16; ++attempt) {
      char name[40];
      std::snprintf(name, sizeof name, ".quillpak-%016llx.part",
                    static_cast<unsigned long long>(random()));
      const int fd = openat(dir_, name, create_flags, 0644);
      if (fd >= 0) {
        fd_ = Fd(fd);
        name_ = name;
        return true;
      }
      if (errno != EEXIST) return false;
    }
    return false;
  }

  // Writes all of data; errno is kept on failure.
  bool write_all(std::span<const char> data) {
    while (!data.empty()) {
      const ssize_t n = ::write(fd_.get(), data.data(), data.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      data = data.subspan(static_cast<std::size_t>(n));
    }
    return true;
  }

  // The stamp is kept where the file system allows; a file without it is
  // still the right file.
  void stamp(const timespec& mtime) {
    const timespec times[2] = {{0, UTIME_NOW}, mtime};
    futimens(fd_.get(), times);
  }

  bool close() { return fd_.close(); }

  // Renames over target; errno is kept on failure (and the file removed).
  bool commit(const std::string& target) {
    if (renameat(dir_, name_.c_str(), dir_, target.c_str()) != 0) return false;
    name_.clear();
    return true;
  }

 private:
  int dir_;
  Fd fd_;
  std::string name_;
};

std::string size_text(std::uint64_t bytes) {
  struct Unit {
    std::uint64_t size;
    const char* name;
  } const units[] = {{1ull << 30, "GiB"}, {1ull << 20, "MiB"}, {1ull << 10, "KiB"}};
  for (const Unit& u : units) {
    if (bytes >= u.size && bytes % u.size == 0) {
      return std::to_string(bytes / u.size) + " " + u.name;
    }
  }
  return std::to_string(bytes) + (bytes == 1 ? " byte" : " bytes");
}

}  // namespace

std::string_view Output::refusal_for(Status status) {
  return status == Status::is_packet ? "the packet itself has that name"
                                     : "a directory or link of that name is in the way";
}

std::string Output::too_large_reason() const {
  return "packet too large (limit " + size_text(budget_) + ")";
}

std::optional<Output> Output::open(const std::string& dir, std::uint64_t budget,
                                   const struct stat& packet, std::string& error) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = failure("cannot open the directory", dir, errno);
    return std::nullopt;
  }
  return Output(Fd(fd), dir, budget, packet);
}

Output::Output(Fd dir, std::string path, std::uint64_t budget, const struct stat& packet)
    : dir_(std::move(dir)),
      path_(std::move(path)),
      budget_(budget),
      packet_dev_(packet.st_dev),
      packet_ino_(packet.st_ino),
      buffer_(buffer_bytes) {}

std::optional<Output::Outcome> Output::check_target(const std::string& name) const {
  struct stat st {};
  if (fstatat(dir_.get(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return Outcome{Status::failed, failure("cannot write", name, errno)};
  }
  if (!S_ISREG(st.st_mode)) return Outcome{Status::in_the_way, {}};
  if (st.st_dev == packet_dev_ && st.st_ino == packet_ino_) {
    return Outcome{Status::is_packet, {}};
  }
  return std::nullopt;
}

Output::Outcome Output::write(const std::string& name, const Source& source,
                              const std::optional<timespec>& mtime) {
  if (auto refused = check_target(name)) return *refused;
  TempFile file(dir_.get());
  if (!file.create()) return {Status::failed, failure("cannot write", name, errno)};
  std::uint64_t length = 0;
  for (;;) {
    const std::ptrdiff_t n = source(buffer_);
    if (n < 0) return {Status::source_failed, {}};
    if (n == 0) break;
    const auto count = static_cast<std::uint64_t>(n);
    if (count > remaining() - length) return {Status::too_large, {}};
    if (!file.write_all(std::span<const char>(buffer_.data(), count))) {
      return {Status::failed, failure("cannot write", name, errno)};
    }
    length += count;
  }
  if (mtime) file.stamp(*mtime);
  if (!file.close()) return {Status::failed, failure("cannot write", name, errno)};
  if (!file.commit(name)) {
    if (errno == EISDIR || errno == ENOTDIR) return {Status::in_the_way, {}};
    return {Status::failed, failure("cannot write", name, errno)};
  }
  written_ += length;
  return {Status::written, {}};
}

}  // namespace pc::extract
