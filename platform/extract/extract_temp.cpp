// Temporaries: made under a lock that is checked to hold the very name
// made, so that a sweep running at the same moment never takes a live one.
#include "platform/extract/extract_temp.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <random>
#include <utility>
#include <vector>

namespace pc::extract {
namespace {

constexpr std::string_view kFilePrefix = ".quillpak-";
constexpr std::string_view kFileSuffix = ".part";
constexpr std::string_view kDirPrefix = ".quillpak-unzip-";
constexpr int kMaxDepth = 8;

std::string random_name(TempKind kind) {
  static std::random_device seed;
  static std::mt19937_64 random;
  static pid_t seeded_for = 0;
  if (seeded_for != getpid()) {  // a forked child does not repeat its parent's names
    seeded_for = getpid();
    random.seed(seed() ^ static_cast<std::uint64_t>(seeded_for));
  }
  char name[48];
  if (kind == TempKind::file) {
    std::snprintf(name, sizeof name, ".quillpak-%016llx.part",
                  static_cast<unsigned long long>(random()));
  } else {
    std::snprintf(name, sizeof name, ".quillpak-unzip-%012llx",
                  static_cast<unsigned long long>(random() & 0xFFFFFFFFFFFFull));
  }
  return name;
}

Fd create(int dir_fd, const std::string& name, TempKind kind) {
  if (kind == TempKind::file) {
    return Fd(openat(dir_fd, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                     0644));
  }
  if (mkdirat(dir_fd, name.c_str(), 0700) != 0) return Fd();
  return Fd(openat(dir_fd, name.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
}

// name in dir_fd is the file open as fd, which by_fd is then of.
bool names_file(int dir_fd, const char* name, int fd, struct stat& by_fd) {
  struct stat by_name {};
  return fstatat(dir_fd, name, &by_name, AT_SYMLINK_NOFOLLOW) == 0 && fstat(fd, &by_fd) == 0 &&
         by_name.st_dev == by_fd.st_dev && by_name.st_ino == by_fd.st_ino;
}

bool lock(int fd) { return flock(fd, LOCK_EX | LOCK_NB) == 0; }

void remove_temporary(int dir_fd, const std::string& name, TempKind kind) {
  if (kind == TempKind::file) {
    unlinkat(dir_fd, name.c_str(), 0);
  } else {
    remove_tree_at(dir_fd, name.c_str());
  }
}

// Calls fn(name) for each name in the directory open as fd but "." and "..",
// read straight from the kernel, with no DIR and its buffer to allocate.
template <class Fn>
void each_name(int fd, Fn fn) {
  alignas(8) char buf[8192];
  for (;;) {
    const ssize_t n = getdents64(fd, buf, sizeof buf);
    if (n <= 0) return;
    for (ssize_t at = 0; at < n;) {
      const auto* e = reinterpret_cast<const struct dirent64*>(buf + at);
      const std::string_view name(e->d_name);
      if (name != "." && name != "..") fn(name);
      at += e->d_reclen;
    }
  }
}

void remove_tree(int dir_fd, const char* name, int depth) {
  const int fd = openat(dir_fd, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) {
    std::vector<std::string> names;
    each_name(fd, [&](std::string_view n) { names.emplace_back(n); });
    for (const std::string& n : names) {
      if (unlinkat(fd, n.c_str(), 0) != 0 && (errno == EISDIR || errno == EPERM) &&
          depth < kMaxDepth) {
        remove_tree(fd, n.c_str(), depth + 1);
      }
    }
    ::close(fd);
  }
  unlinkat(dir_fd, name, AT_REMOVEDIR);
}

}  // namespace

std::optional<Temporary> Temporary::make(int dir_fd, TempKind kind) {
  for (int attempt = 0; attempt < 16; ++attempt) {
    std::string name = random_name(kind);
    Fd fd = create(dir_fd, name, kind);
    if (!fd) {
      if (errno == EEXIST) continue;
      return std::nullopt;
    }
    // Between making it and locking it a sweep may have taken it: then the
    // name is gone (or being removed) and another is tried.
    struct stat st {};
    if (!lock(fd.get()) || !names_file(dir_fd, name.c_str(), fd.get(), st)) continue;
    return Temporary(dir_fd, kind, std::move(fd), std::move(name), st);
  }
  errno = EEXIST;
  return std::nullopt;
}

Temporary::Temporary(int dir_fd, TempKind kind, Fd fd, std::string name, const struct stat& st)
    : dir_fd_(dir_fd),
      kind_(kind),
      fd_(std::move(fd)),
      name_(std::move(name)),
      dev_(st.st_dev),
      ino_(st.st_ino),
      cleanup_(dir_fd, name_,
               kind == TempKind::file ? CleanupKind::file : CleanupKind::directory) {}

Temporary::Temporary(Temporary&& other) noexcept
    : dir_fd_(other.dir_fd_),
      kind_(other.kind_),
      fd_(std::move(other.fd_)),
      name_(std::exchange(other.name_, {})),
      dev_(other.dev_),
      ino_(other.ino_),
      cleanup_(std::move(other.cleanup_)) {}

Temporary::~Temporary() {
  if (name_.empty()) return;
  // Removed while still locked, so that no sweep can take the name between.
  remove_temporary(dir_fd_, name_, kind_);
  cleanup_.drop();
}

void Temporary::renamed() {
  cleanup_.drop();
  name_.clear();
}

std::optional<TempKind> temporary_kind(std::string_view name) {
  if (name.size() > kDirPrefix.size() && name.starts_with(kDirPrefix)) return TempKind::directory;
  if (name.size() > kFilePrefix.size() + kFileSuffix.size() && name.starts_with(kFilePrefix) &&
      name.ends_with(kFileSuffix)) {
    return TempKind::file;
  }
  return std::nullopt;
}

void remove_tree_at(int dir_fd, const char* name) { remove_tree(dir_fd, name, 0); }

// The directory is listed through dir_fd itself, from its start: its
// callers use it only for the *at calls.
std::size_t sweep_temporaries(int dir_fd) {
  if (lseek(dir_fd, 0, SEEK_SET) != 0) return 0;
  std::vector<std::pair<std::string, TempKind>> found;
  each_name(dir_fd, [&](std::string_view name) {
    if (const auto kind = temporary_kind(name)) found.emplace_back(name, *kind);
  });
  std::size_t removed = 0;
  for (const auto& [name, kind] : found) {
    const int flags = kind == TempKind::file ? O_RDONLY | O_NONBLOCK : O_RDONLY | O_DIRECTORY;
    Fd fd(openat(dir_fd, name.c_str(), flags | O_NOFOLLOW | O_CLOEXEC));
    struct stat st {};
    if (!fd || !lock(fd.get()) || !names_file(dir_fd, name.c_str(), fd.get(), st)) continue;
    if (kind == TempKind::file ? !S_ISREG(st.st_mode) : !S_ISDIR(st.st_mode)) continue;
    remove_temporary(dir_fd, name, kind);
    ++removed;
  }
  return removed;
}

}  // namespace pc::extract
