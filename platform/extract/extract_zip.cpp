// A ZIP's entries from its central directory, through the rules.
#include "platform/extract/extract_zip.hpp"

#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/extract/extract_entries.hpp"
#include "platform/extract/extract_fallback.hpp"
#include "platform/extract/extract_zip_directory.hpp"
#include "platform/extract/zip_entry_data.hpp"

namespace pc::extract {
namespace {

constexpr std::uint16_t kEncrypted = 0x0001, kStrongEncryption = 0x0040;
constexpr std::uint32_t kDosDirectory = 0x10;
constexpr unsigned kUnixSystem = 3;

// bzip2, LZMA, zstd, xz, PPMd and AES: the methods libarchive reads that
// this reader does not.
constexpr std::uint16_t kLibarchiveMethods[] = {12, 14, 93, 95, 98, 99};

// A local header or an empty archive's end record at the first byte.
bool starts_as_zip(int fd) {
  unsigned char head[4];
  if (pread(fd, head, sizeof head, 0) != static_cast<ssize_t>(sizeof head)) return false;
  return std::memcmp(head, "PK\x03\x04", 4) == 0 || std::memcmp(head, "PK\x05\x06", 4) == 0;
}

bool needs_libarchive(const ZipDirectory& dir) {
  return std::any_of(dir.records.begin(), dir.records.end(), [](const ZipRecord& r) {
    return std::find(std::begin(kLibarchiveMethods), std::end(kLibarchiveMethods), r.method) !=
           std::end(kLibarchiveMethods);
  });
}

// Whether the entry is a directory, and why it is refused when it is not a
// file: the Unix mode when a Unix system made it, else the DOS attributes;
// a name ending in '/' makes a file a directory.
void set_type(const ZipRecord& r, EntryHeader& h) {
  const bool slash = !r.name.empty() && r.name.back() == '/';
  h.directory = slash || (r.made_by >> 8 != kUnixSystem && (r.external & kDosDirectory) != 0);
  if (r.made_by >> 8 != kUnixSystem) return;
  switch ((r.external >> 16) & S_IFMT) {
    case 0:
    case S_IFREG:
      return;
    case S_IFDIR:
      h.directory = true;
      return;
    case S_IFLNK:
      h.refusal = "symbolic link";
      break;
    case S_IFCHR:
    case S_IFBLK:
      h.refusal = "device";
      break;
    case S_IFIFO:
      h.refusal = "FIFO";
      break;
    case S_IFSOCK:
      h.refusal = "socket";
      break;
    default:
      h.refusal = "not a regular file";
  }
  h.directory = false;
}

// The DOS date and time, which are local time.
timespec dos_time(std::uint16_t date, std::uint16_t time) {
  struct tm tm {};
  tm.tm_year = ((date >> 9) & 0x7f) + 80;
  tm.tm_mon = ((date >> 5) & 0x0f) - 1;
  tm.tm_mday = date & 0x1f;
  tm.tm_hour = (time >> 11) & 0x1f;
  tm.tm_min = (time >> 5) & 0x3f;
  tm.tm_sec = (time << 1) & 0x3e;
  tm.tm_isdst = -1;
  return {mktime(&tm), 0};
}

EntryHeader header_of(const ZipRecord& r, const std::optional<ZipLocal>& local) {
  EntryHeader h;
  h.member = r.name;
  set_type(r, h);
  h.encrypted = (r.flags & (kEncrypted | kStrongEncryption)) != 0;
  h.whole = local.has_value();
  h.size = local ? local->size : r.size;
  if (local && local->mtime) {
    h.mtime = timespec{static_cast<time_t>(*local->mtime), 0};
  } else if (r.mtime) {
    h.mtime = timespec{static_cast<time_t>(*r.mtime), 0};
  } else {
    h.mtime = dos_time(r.dos_date, r.dos_time);
  }
  return h;
}

// Every entry, the caller asked before each and once after the last; false
// when something stopped the reading.
bool read_entries(int fd, const std::optional<ZipDirectory>& dir, Extraction& extraction) {
  if (!extraction.keep_going() || !extraction.check_zip_directory(dir)) return false;
  for (std::size_t i = 0; i < dir->records.size(); ++i) {
    if (i > 0 && !extraction.keep_going()) return false;
    const ZipRecord& record = dir->records[i];
    if (!extraction.count_entry()) return false;
    const std::optional<ZipLocal> local = read_zip_local(fd, record);
    ZipEntryData data(fd, record.method, local.value_or(ZipLocal{}));
    if (!extraction.entry(header_of(record, local), data)) return false;
  }
  return dir->records.empty() || extraction.keep_going();
}

}  // namespace

bool extract_zip(int fd, Output& out, Report& report, const Limits& limits,
                 const Options& options, bool defer_all) {
  if (!starts_as_zip(fd)) return false;
  const std::optional<ZipDirectory> dir = read_zip_directory(fd, limits.max_entries);
  if (dir && needs_libarchive(*dir)) return false;
  Extraction extraction(out, report, limits, options, defer_all);
  extraction.set_zip(true);
  if (read_entries(fd, dir, extraction)) extract_with_unzip(fd, extraction.deferred(), out, report);
  extraction.check_directories();
  return true;
}

}  // namespace pc::extract
