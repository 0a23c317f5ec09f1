// Arbitrary bytes extracted as a packet, into a directory of their own that
// already holds files of the user's, with the reader's protected names.
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/fresh_pc.hpp"
#include "fuzz/scratch_dir.hpp"
#include "platform/extract/extract.hpp"
#include "platform/extract/extract_names.hpp"

namespace {

constexpr std::size_t kMaxPacketBytes = 256 * 1024;

pc::extract::Limits small_limits() {
  pc::extract::Limits l;
  l.max_total_bytes = 4 * 1024 * 1024;
  l.max_entries = 200;
  return l;
}

// The names the reader keeps from a packet, and its one work file.
const pc::extract::Options& reader_options() {
  static const pc::extract::Options options{
      .protected_names = {"q.cfg", "*.rsp", "*.qz*", "message.txt", "message.???"},
      .work_file = "tidepost.msg"};
  return options;
}

// Files of the user's in the destination before the packet: one protected
// by name, one only by being there.
struct UserFile {
  const char* name;
  std::string_view text;
};
constexpr UserFile kUserFiles[] = {
    {"q.cfg", "editor=vi %1\n"},
    {"notes.txt", "the user's own notes\n"},
};

// Each text is mapped, which takes a byte at least.
static_assert([] {
  for (const UserFile& f : kUserFiles) {
    if (f.text.empty()) return false;
  }
  return true;
}());

// The index of the user's file of that name, or -1.
int user_file(const std::string& name) {
  for (std::size_t i = 0; i < std::size(kUserFiles); ++i) {
    if (name == kUserFiles[i].name) return static_cast<int>(i);
  }
  return -1;
}

bool is_user_file(const std::string& name) { return user_file(name) >= 0; }

// What the listing after a run saw of each of the user's files (not
// following links), when it was there.
struct Seen {
  bool there = false;
  struct stat st {};
};
using SeenUserFiles = Seen[std::size(kUserFiles)];

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::abort();
}

// The scratch directory held open, and the paths the extraction is given.
struct Scratch {
  int fd;
  std::string dest;
};
const Scratch& scratch() {
  static const Scratch s{::open(fuzz::scratch_dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC),
                         (fuzz::scratch_dir() / "out").string()};
  if (s.fd < 0) fail("scratch directory");
  return s;
}

// Whether the file (links followed) holds exactly text.
bool holds(int dir_fd, const char* name, std::string_view text) {
  const int fd = ::openat(dir_fd, name, O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string got;
  char buf[256];
  ssize_t n;
  while ((n = ::read(fd, buf, sizeof buf)) > 0 && got.size() <= text.size()) {
    got.append(buf, static_cast<std::size_t>(n));
  }
  ::close(fd);
  return n >= 0 && got == text;
}

// The destination with the user's files in it, kept from one run to the
// next: after each run the files are checked as the run left them, and one
// that is no longer the very file made (same inode, mode, links) is made
// again, so that every run starts with them as freshly written.
class Destination {
 public:
  Destination() {
    fuzz::keep_in_scratch_dir("out");
    make();
  }

  int fd() const { return fd_; }

  // The user's files hold their text (else abort), and are as made for the
  // next run. seen is what the listing saw of them; only names of the run's
  // were removed since, which leaves a file with one link as it was.
  void check_and_renew(const SeenUserFiles& seen) {
    struct stat st {};
    if (::fstat(fd_, &st) != 0) fail("out");
    bool remade = st.st_mode != mode_;
    for (std::size_t i = 0; i < std::size(kUserFiles); ++i) {
      if (!check(i, seen[i])) remade = true;
    }
    if (remade) {
      unmake();
      make();
    }
  }

 private:
  struct Made {
    int fd = -1;
    dev_t dev = 0;
    ino_t ino = 0;
    mode_t mode = 0;
    const char* bytes = nullptr;  // the file mapped shared: its bytes now
  };

  void make() {
    if (::mkdirat(scratch().fd, "out", 0777) != 0) fail("out");
    fd_ = ::openat(scratch().fd, "out", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    struct stat st {};
    if (fd_ < 0 || ::fstat(fd_, &st) != 0) fail("out");
    mode_ = st.st_mode;
    for (std::size_t i = 0; i < std::size(kUserFiles); ++i) write_user_file(i);
  }

  void unmake() {
    for (std::size_t i = 0; i < std::size(kUserFiles); ++i) {
      ::munmap(const_cast<char*>(made_[i].bytes), kUserFiles[i].text.size());
      ::close(made_[i].fd);
      ::unlinkat(fd_, kUserFiles[i].name, 0);
    }
    ::close(fd_);
    if (::unlinkat(scratch().fd, "out", AT_REMOVEDIR) != 0) fail("out");
  }

  void write_user_file(std::size_t i) {
    const UserFile& f = kUserFiles[i];
    const int fd = ::openat(fd_, f.name, O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0) fail(f.name);
    for (std::size_t done = 0; done < f.text.size();) {
      const ssize_t n = ::write(fd, f.text.data() + done, f.text.size() - done);
      if (n <= 0) fail(f.name);
      done += static_cast<std::size_t>(n);
    }
    struct stat st {};
    if (::fstat(fd, &st) != 0) fail(f.name);
    void* bytes = ::mmap(nullptr, f.text.size(), PROT_READ, MAP_SHARED, fd, 0);
    if (bytes == MAP_FAILED) fail(f.name);
    made_[i] = {fd, st.st_dev, st.st_ino, st.st_mode, static_cast<const char*>(bytes)};
  }

  // Whether the name is still the file made, unchanged; aborts when it does
  // not hold its text.
  bool check(std::size_t i, const Seen& seen) const {
    const UserFile& f = kUserFiles[i];
    const Made& m = made_[i];
    const struct stat& st = seen.st;
    if (seen.there && S_ISREG(st.st_mode) &&
        st.st_dev == m.dev && st.st_ino == m.ino && st.st_mode == m.mode && st.st_nlink == 1 &&
        st.st_size == static_cast<off_t>(f.text.size())) {
      // The very file, of the text's length: its bytes, seen through the
      // shared mapping, are the name's.
      if (std::string_view(m.bytes, f.text.size()) != f.text) std::abort();
      return true;
    }
    if (!holds(fd_, f.name, f.text)) std::abort();
    return false;
  }

  int fd_ = -1;
  mode_t mode_ = 0;
  Made made_[std::size(kUserFiles)];
};

bool lstat_regular(int dir_fd, const char* name, struct stat& st) {
  return ::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// Only regular files with plain names, directly in the destination, none
// protected, and every one the result lists there (each name found was
// looked at once: a listed name among them is a regular file there). The
// names found there, sorted, in found, and what was seen of the user's files.
void check_destination(int dest, const pc::extract::Result& r, std::vector<std::string>& found,
                       SeenUserFiles& seen) {
  const pc::extract::Options& options = reader_options();
  std::uintmax_t bytes = 0;
  std::size_t files = 0;
  fuzz::names_from_start(dest, found);
  for (const std::string& name : found) {
    struct stat st {};
    if (!lstat_regular(dest, name.c_str(), st)) std::abort();
    if (const int user = user_file(name); user >= 0) {
      seen[user] = {true, st};
      continue;
    }
    if (!pc::extract::protected_refusal(name, options.protected_names).empty()) std::abort();
    bytes += static_cast<std::uintmax_t>(st.st_size);
    ++files;
  }
  if (bytes > small_limits().max_total_bytes) std::abort();
  if (files != r.files.size()) std::abort();
  std::sort(found.begin(), found.end());
  for (const std::string& name : r.files) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
      std::abort();
    }
    if (is_user_file(name)) std::abort();
    if (!std::binary_search(found.begin(), found.end(), name)) std::abort();
  }
  if (r.ok && (r.files.empty() || !r.reason.empty())) std::abort();
  if (!r.ok && r.reason.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxPacketBytes) return 0;
  // The scratch directory is as the last run left it, which that run checked
  // to hold only the packet and the destination (below).
  const fuzz::FreshPc pc(false, fuzz::ScratchStart::as_left_checked);
  const Scratch& s = scratch();
  static fuzz::KeptFile packet("packet.qz1");
  packet.hold(std::span(data, size));
  static Destination destination;
  const int dest = destination.fd();
  const pc::extract::Result r =
      pc::extract::packet(packet.path(), s.dest, small_limits(), reader_options());
  // The lists are kept from run to run: their storage is not allocated again.
  static std::vector<std::string> found, beside;
  SeenUserFiles seen;
  check_destination(dest, r, found, seen);
  // Nothing was written beside the destination.
  fuzz::names_from_start(s.fd, beside);
  for (const std::string& name : beside) {
    if (name != "out" && name != "packet.qz1") std::abort();
  }
  // The destination holds only files now: what the run wrote goes, and the
  // user's files stay for the next run.
  for (const std::string& name : found) {
    if (!is_user_file(name)) ::unlinkat(dest, name.c_str(), 0);
  }
  // The user's files as they were.
  destination.check_and_renew(seen);
  return 0;
}
