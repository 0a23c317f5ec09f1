// Arbitrary bytes extracted as a packet, into a directory of their own that
// already holds files of the user's, with the reader's protected names.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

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

bool is_user_file(const std::string& name) {
  for (const UserFile& f : kUserFiles) {
    if (name == f.name) return true;
  }
  return false;
}

[[noreturn]] void fail(const char* what) {
  std::perror(what);
  std::abort();
}

// The scratch directory held open, and the paths the extraction is given.
struct Scratch {
  int fd;
  std::string packet;
  std::string dest;
};
const Scratch& scratch() {
  static const Scratch s{::open(fuzz::scratch_dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC),
                         (fuzz::scratch_dir() / "packet.qz1").string(),
                         (fuzz::scratch_dir() / "out").string()};
  if (s.fd < 0) fail("scratch directory");
  return s;
}

void write_file(int dir_fd, const char* name, std::span<const char> bytes) {
  const int fd = ::openat(dir_fd, name, O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) fail(name);
  for (std::size_t done = 0; done < bytes.size();) {
    const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) fail(name);
    done += static_cast<std::size_t>(n);
  }
  if (::close(fd) != 0) fail(name);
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

bool lstat_regular(int dir_fd, const char* name, struct stat& st) {
  return ::fstatat(dir_fd, name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
}

// Only regular files with plain names, directly in the destination, none
// protected, every one the result lists there, and the user's files as
// they were. The names found there.
std::vector<std::string> check_destination(int dest, const pc::extract::Result& r) {
  const pc::extract::Options& options = reader_options();
  std::uintmax_t bytes = 0;
  std::size_t files = 0;
  std::vector<std::string> found = fuzz::names_in(dest);
  for (const std::string& name : found) {
    struct stat st {};
    if (!lstat_regular(dest, name.c_str(), st)) std::abort();
    if (is_user_file(name)) continue;
    if (!pc::extract::protected_refusal(name, options.protected_names).empty()) std::abort();
    bytes += static_cast<std::uintmax_t>(st.st_size);
    ++files;
  }
  for (const UserFile& f : kUserFiles) {
    if (!holds(dest, f.name, f.text)) std::abort();
  }
  if (bytes > small_limits().max_total_bytes) std::abort();
  if (files != r.files.size()) std::abort();
  for (const std::string& name : r.files) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
      std::abort();
    }
    if (is_user_file(name)) std::abort();
    struct stat st {};
    if (!lstat_regular(dest, name.c_str(), st)) std::abort();
  }
  if (r.ok && (r.files.empty() || !r.reason.empty())) std::abort();
  if (!r.ok && r.reason.empty()) std::abort();
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxPacketBytes) return 0;
  const fuzz::FreshPc pc;
  const Scratch& s = scratch();
  write_file(s.fd, "packet.qz1", std::span(reinterpret_cast<const char*>(data), size));
  if (::mkdirat(s.fd, "out", 0777) != 0) fail("out");
  const int dest = ::openat(s.fd, "out", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dest < 0) fail("out");
  for (const UserFile& f : kUserFiles) write_file(dest, f.name, f.text);
  const pc::extract::Result r =
      pc::extract::packet(s.packet, s.dest, small_limits(), reader_options());
  const std::vector<std::string> found = check_destination(dest, r);
  // Nothing was written beside the destination.
  for (const std::string& name : fuzz::names_in(s.fd)) {
    if (name != "out" && name != "packet.qz1") std::abort();
  }
  // The destination holds only files now: emptied here, it is one rmdir for
  // the next run's clean-up.
  for (const std::string& name : found) ::unlinkat(dest, name.c_str(), 0);
  ::close(dest);
  ::unlinkat(s.fd, "out", AT_REMOVEDIR);
  return 0;
}
