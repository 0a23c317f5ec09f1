// Packet extraction: libarchive reads the archive, each entry is checked
// against the rules and written through the destination; the entries it
// cannot decompress go to the unzip fallback.
#include "platform/extract/extract.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <set>
#include <string_view>
#include <vector>

#include "platform/extract/extract_fallback.hpp"
#include "platform/extract/extract_fd.hpp"
#include "platform/extract/extract_names.hpp"
#include "platform/extract/extract_output.hpp"
#include "platform/extract/extract_report.hpp"

namespace pc::extract {
namespace {

bool fallback_forced = false;

constexpr const char* damaged = "damaged archive";
// libarchive's error number for data it cannot understand (its
// ARCHIVE_ERRNO_FILE_FORMAT, which the public header does not give).
constexpr int format_error = EILSEQ;

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

// Never "all" formats: mtree would read files named in it from this disk, and
// raw would take any file for an archive.
ArchivePtr open_reader(int fd, std::string& error) {
  ArchivePtr a(archive_read_new());
  if (!a) {
    error = "out of memory";
    return nullptr;
  }
  archive_read_support_filter_all(a.get());
  archive_read_support_format_zip(a.get());
  archive_read_support_format_lha(a.get());
  archive_read_support_format_rar(a.get());
  archive_read_support_format_rar5(a.get());
  archive_read_support_format_7zip(a.get());
  archive_read_support_format_tar(a.get());
  if (archive_read_open_fd(a.get(), fd, 64 * 1024) != ARCHIVE_OK) {
    error = archive_errno(a.get()) == format_error ? "not an archive" : damaged;
    return nullptr;
  }
  return a;
}

std::optional<std::string_view> type_refusal(archive_entry* e) {
  if (archive_entry_hardlink(e)) return "hard link";
  switch (archive_entry_filetype(e)) {
    case AE_IFREG:
      return std::nullopt;
    case AE_IFLNK:
      return "symbolic link";
    case AE_IFCHR:
    case AE_IFBLK:
      return "device";
    case AE_IFIFO:
      return "FIFO";
    case AE_IFSOCK:
      return "socket";
    default:
      return "not a regular file";
  }
}

bool is_zip(archive* a) {
  return (archive_format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
}

// A ZIP file ends with its end-of-central-directory record (22 bytes and a
// comment of up to 64 KiB). libarchive reads a ZIP without one entry by
// entry, so a packet cut short would pass for a whole one.
bool has_zip_end_record(int fd) {
  constexpr std::size_t record = 22, max_tail = record + 0xFFFF;
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size < static_cast<off_t>(record)) return false;
  const std::size_t tail = std::min<std::size_t>(max_tail, static_cast<std::size_t>(st.st_size));
  std::vector<char> buf(tail);
  const ssize_t n = pread(fd, buf.data(), tail, st.st_size - static_cast<off_t>(tail));
  if (n != static_cast<ssize_t>(tail)) return false;
  const std::string_view bytes(buf.data(), tail);
  return bytes.rfind(std::string_view("PK\x05\x06", 4)) != std::string_view::npos;
}

// libarchive's answer when it lacks an entry's compression method.
bool unsupported_method(archive* a) {
  const char* msg = archive_error_string(a);
  return archive_errno(a) == format_error && msg &&
         std::strstr(msg, "compression method") != nullptr;
}

class Extraction {
 public:
  Extraction(archive* a, int fd, Output& out, Report& report, const Limits& limits)
      : a_(a), fd_(fd), out_(out), report_(report), limits_(limits) {}

  // Reads every entry; false when an error stopped the reading.
  bool read_entries() {
    std::uint64_t count = 0;
    for (;;) {
      archive_entry* e = nullptr;
      const int rc = archive_read_next_header(a_, &e);
      if (rc == ARCHIVE_EOF) return true;
      if (rc < ARCHIVE_WARN) {
        report_.fail(damaged);
        return false;
      }
      if (count == 0 && is_zip(a_) && !has_zip_end_record(fd_)) {
        report_.fail(damaged);
        return false;
      }
      if (++count > limits_.max_entries) {
        report_.fail("packet has too many entries (limit " +
                     std::to_string(limits_.max_entries) + ")");
        return false;
      }
      if (!entry(e)) return false;
    }
  }

  // A directory entry is refused when a file has its name.
  void check_directories() {
    for (const auto& [name, member] : directories_) {
      if (names_.contains(name_key(name))) {
        report_.refuse(member, "directory of the same name as a file");
      }
    }
  }

  const std::vector<FallbackEntry>& deferred() const { return deferred_; }

 private:
  bool entry(archive_entry* e) {
    const char* member = archive_entry_pathname(e);
    if (!member) member = archive_entry_pathname_utf8(e);
    if (!member) {
      report_.refuse("?", "unreadable name");
      return true;
    }
    if (archive_entry_filetype(e) == AE_IFDIR) {
      std::string name = plain_directory_name(member);
      if (!name.empty()) directories_.emplace_back(std::move(name), member);
      return true;
    }
    CheckedName checked = check_name(member);
    if (!checked.why.empty()) {
      report_.refuse(member, checked.why);
      return true;
    }
    if (!names_.insert(name_key(checked.name)).second) {
      report_.refuse(member, "duplicate name");
      return true;
    }
    if (const auto why = type_refusal(e)) {
      report_.refuse(member, *why);
      return true;
    }
    if (archive_entry_is_encrypted(e)) {
      report_.refuse(member, "encrypted entry");
      return true;
    }
    std::optional<std::uint64_t> size;
    if (archive_entry_size_is_set(e) && archive_entry_size(e) >= 0) {
      size = static_cast<std::uint64_t>(archive_entry_size(e));
    }
    FallbackEntry accepted{member, std::move(checked.name), size};
    if (fallback_forced) {
      deferred_.push_back(std::move(accepted));
      return true;
    }
    std::optional<timespec> mtime;
    if (archive_entry_mtime_is_set(e)) {
      mtime = timespec{archive_entry_mtime(e), archive_entry_mtime_nsec(e)};
    }
    return write(std::move(accepted), mtime);
  }

  bool write(FallbackEntry entry, const std::optional<timespec>& mtime) {
    const Output::Outcome outcome = out_.write(
        entry.name,
        [this](std::span<char> buf) -> std::ptrdiff_t {
          const la_ssize_t n = archive_read_data(a_, buf.data(), buf.size());
          return n < 0 ? -1 : n;
        },
        mtime);
    if (outcome.status != Output::Status::source_failed) {
      return report_.record(outcome, entry.name, entry.member, out_);
    }
    if (unsupported_method(a_)) {
      if (is_zip(a_)) {
        deferred_.push_back(std::move(entry));
        return true;
      }
      report_.fail("unsupported compression method");
      return false;
    }
    report_.fail(damaged);
    return false;
  }

  archive* a_;
  int fd_;
  Output& out_;
  Report& report_;
  const Limits& limits_;
  std::set<std::string> names_;                                  // keys of file names seen
  std::vector<std::pair<std::string, std::string>> directories_;  // name, member
  std::vector<FallbackEntry> deferred_;                          // for the unzip fallback
};

}  // namespace

Result packet(const std::string& archive_path, const std::string& dest_dir,
              const Limits& limits) {
  Report report;
  Fd fd(open(archive_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!fd || fstat(fd.get(), &st) != 0) {
    report.fail("cannot open the packet: " + std::string(std::strerror(errno)));
    return std::move(report).result();
  }
  if (!S_ISREG(st.st_mode)) {
    report.fail("not an archive");
    return std::move(report).result();
  }
  std::string error;
  std::optional<Output> out = Output::open(dest_dir, limits.max_total_bytes, st, error);
  if (!out) {
    report.fail(std::move(error));
    return std::move(report).result();
  }
  ArchivePtr a = open_reader(fd.get(), error);
  if (!a) {
    report.fail(std::move(error));
    return std::move(report).result();
  }
  Extraction extraction(a.get(), fd.get(), *out, report, limits);
  if (extraction.read_entries()) {
    a.reset();
    extract_with_unzip(fd.get(), extraction.deferred(), *out, report);
  }
  extraction.check_directories();
  return std::move(report).result();
}

void force_fallback(bool on) { fallback_forced = on; }

}  // namespace pc::extract
