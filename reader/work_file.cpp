// The editor's work file.
#include "reader/work_file.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "platform/pc/regular_file.hpp"
#include "reader/format/charset.hpp"
#include "reader/format/response_file.hpp"

namespace {

// rename without replacing what is at `to`; false with errno EEXIST when
// something is. A file system without the no-replace rename gets a check
// and a plain rename.
bool rename_new(const char* from, const char* to) {
  if (::renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS) return false;
  struct stat st {};
  if (::lstat(to, &st) == 0) {
    errno = EEXIST;
    return false;
  }
  return std::rename(from, to) == 0;
}

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

}  // namespace

bool work_file_exists() {
  struct stat st {};
  return ::lstat(kWorkFile, &st) == 0;
}

std::string keep_work_file() {
  char name[16];
  for (int n = 1; n <= 999; ++n) {
    std::snprintf(name, sizeof name, "message.%03d", n);
    if (rename_new(kWorkFile, name)) return name;
    if (errno != EEXIST) return {};
  }
  return {};
}

std::string write_work_file(std::span<const std::uint8_t> cp437, bool utf8) {
  pc::RegularFile f = pc::RegularFile::open(kWorkFile, pc::RegularFile::Mode::CreateNew);
  if (!f.is_open()) return f.error();
  const bool written = utf8 ? f.write_all(bytes_of(to_editor(cp437))) : f.write_all(cp437);
  return written ? std::string() : std::strerror(errno);
}

WorkText read_work_file(bool utf8) {
  if (!work_file_exists()) return {};
  pc::RegularFile f = pc::RegularFile::open(kWorkFile, pc::RegularFile::Mode::Read);
  if (!f.is_open()) return {{}, f.error()};
  std::vector<std::uint8_t> bytes;
  if (!f.read_all(bytes)) return {{}, std::strerror(errno)};
  if (utf8) {
    const std::string back = from_editor(std::span<const std::uint8_t>(bytes));
    bytes.assign(back.begin(), back.end());
  }
  if (bytes.empty()) return {};  // nothing, or only characters that show as nothing
  if (bytes.back() != kEndOfText) bytes.push_back(kEndOfText);
  return {std::move(bytes), {}};
}
