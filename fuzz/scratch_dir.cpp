#include "fuzz/scratch_dir.hpp"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <system_error>
#include <vector>

namespace fuzz {
namespace {

// QUILLPAK_FUZZ_TMP when set (fuzz/smoke points it at a directory it
// removes, so that even a run that crashed leaves nothing behind); else
// memory-backed when the system has it, since runs write and sync files by
// the thousand.
std::string parent_dir() {
  const char* chosen = std::getenv("QUILLPAK_FUZZ_TMP");
  if (chosen && *chosen) return chosen;
  if (::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

class ScratchDir {
 public:
  ScratchDir() {
    std::string templ = parent_dir() + "/quillpak-fuzz-XXXXXX";
    if (!mkdtemp(templ.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    path_ = templ;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

const std::filesystem::path& scratch_dir() {
  static ScratchDir dir;
  return dir.path();
}

namespace {

// The directory the process started in, opened once: only InScratchDir
// changes the current directory, and it always goes back.
int start_dir() {
  static const int fd = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd;
}

}  // namespace

InScratchDir::InScratchDir() : old_(start_dir()) {
  if (old_ < 0 || ::chdir(scratch_dir().c_str()) != 0) {
    std::perror("scratch directory");
    std::abort();
  }
}

InScratchDir::~InScratchDir() {
  if (::fchdir(old_) != 0) std::perror("fchdir");
}

// The entries as they are now, however often fd was read before.
void names_from_start(int fd, std::vector<std::string>& names) {
  names.clear();
  if (::lseek(fd, 0, SEEK_SET) != 0) return;
  alignas(8) char buf[4096];
  ssize_t n;
  while ((n = ::getdents64(fd, buf, sizeof buf)) > 0) {
    for (ssize_t at = 0; at < n;) {
      const auto* entry = reinterpret_cast<const struct dirent64*>(buf + at);
      at += entry->d_reclen;
      const std::string_view name = entry->d_name;
      if (name != "." && name != "..") names.emplace_back(name);
    }
  }
}

std::vector<std::string> names_from_start(int fd) {
  std::vector<std::string> names;
  names_from_start(fd, names);
  return names;
}

std::vector<std::string> names_in(int dir_fd) {
  const int fd = ::openat(dir_fd, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return {};
  std::vector<std::string> names = names_from_start(fd);
  ::close(fd);
  return names;
}

namespace {

std::vector<std::string>& kept_names() {
  static std::vector<std::string> names;
  return names;
}

bool is_kept(const std::string& name) {
  for (const std::string& kept : kept_names()) {
    if (kept == name) return true;
  }
  return false;
}

}  // namespace

void keep_in_scratch_dir(const std::string& name) {
  if (!is_kept(name)) kept_names().push_back(name);
}

// A run leaves files, rarely a directory: each name is unlinked, and only
// what is not a plain file is removed the long way. The directory stays
// open from one run to the next and is read again from its start, which
// saves opening it on every run.
void empty_scratch_dir() {
  static const int fd = ::open(scratch_dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    std::perror("scratch directory");
    std::abort();
  }
  static std::vector<std::string> names;  // kept: a run allocates no list
  names_from_start(fd, names);
  std::vector<std::string> others;
  for (const std::string& name : names) {
    if (is_kept(name)) continue;
    if (::unlinkat(fd, name.c_str(), 0) != 0) others.push_back(name);
  }
  std::error_code ec;
  for (const std::string& name : others) std::filesystem::remove_all(scratch_dir() / name, ec);
}

void write_scratch_file(const std::string& name, std::span<const std::uint8_t> bytes) {
  const std::string path = scratch_dir().native() + '/' + name;
  const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  std::size_t done = 0;
  while (fd >= 0 && done < bytes.size()) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (fd < 0 || done != bytes.size() || ::close(fd) != 0) {
    std::perror(name.c_str());
    std::abort();
  }
}

KeptFile::KeptFile(const std::string& name) : path_((scratch_dir() / name).string()) {
  keep_in_scratch_dir(name);
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
  if (fd_ < 0) {
    std::perror(name.c_str());
    std::abort();
  }
}

KeptFile::~KeptFile() { ::close(fd_); }

// The new bytes over the old, then the rest cut off (when there is any:
// only the harness writes the file, so it knows its length).
void KeptFile::hold(std::span<const std::uint8_t> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t n = ::pwrite(fd_, bytes.data() + done, bytes.size() - done,
                               static_cast<off_t>(done));
    if (n <= 0) break;
    done += static_cast<std::size_t>(n);
  }
  if (done != bytes.size() || (done < size_ && ::ftruncate(fd_, static_cast<off_t>(done)) != 0)) {
    std::perror(path_.c_str());
    std::abort();
  }
  size_ = done;
}

}  // namespace fuzz
