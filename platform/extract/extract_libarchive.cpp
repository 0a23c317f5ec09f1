// The entries of an archive as libarchive reads them.
#include "platform/extract/extract_libarchive.hpp"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/extract/extract_entries.hpp"
#include "platform/extract/extract_fallback.hpp"
#include "platform/extract/extract_zip_directory.hpp"
#include "platform/extract/libarchive_api.hpp"

namespace pc::extract {
namespace {

constexpr const char* damaged = "damaged archive";
// libarchive's error number for data it cannot understand (its
// ARCHIVE_ERRNO_FILE_FORMAT, which the public header does not give).
constexpr int format_error = EILSEQ;

std::optional<std::string_view> type_refusal(const Libarchive& la, archive_entry* e) {
  if (la.entry_hardlink(e)) return "hard link";
  switch (la.entry_filetype(e)) {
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

bool is_zip(const Libarchive& la, archive* a) {
  return (la.format(a) & ARCHIVE_FORMAT_BASE_MASK) == ARCHIVE_FORMAT_ZIP;
}

// libarchive's answer when it lacks an entry's compression method.
bool unsupported_method(const Libarchive& la, archive* a) {
  const char* msg = la.error_string(a);
  return la.errno_of(a) == format_error && msg &&
         std::strstr(msg, "compression method") != nullptr;
}

// The current entry's data, block by block as libarchive gives them: a
// failed check (a ZIP's bad CRC) comes with the last block, which is kept,
// so that a damaged work file is kept as far as it was read; a hole between
// blocks (a sparse tar entry) reads as zeros.
class BlockData final : public EntryData {
 public:
  BlockData(const Libarchive& la, archive* a) : la_(la), a_(a) {}

  std::ptrdiff_t read(std::span<char> buf) override {
    for (;;) {
      if (block_at_ > given_) return zeros(buf);
      if (left_ > 0) return copy(buf);
      if (end_) return check_failed_ ? kDamaged : 0;
      if (const std::ptrdiff_t failed = next_block()) return failed;
    }
  }

  bool unsupported() const override { return unsupported_; }

 private:
  std::ptrdiff_t zeros(std::span<char> buf) {
    const std::size_t n = std::min(buf.size(), static_cast<std::size_t>(block_at_ - given_));
    std::fill_n(buf.data(), n, '\0');
    given_ += static_cast<std::int64_t>(n);
    return static_cast<std::ptrdiff_t>(n);
  }

  std::ptrdiff_t copy(std::span<char> buf) {
    const std::size_t n = std::min(buf.size(), left_);
    std::copy_n(block_, n, buf.data());
    block_ += n;
    left_ -= n;
    block_at_ += static_cast<std::int64_t>(n);
    given_ += static_cast<std::int64_t>(n);
    return static_cast<std::ptrdiff_t>(n);
  }

  // Takes the next block; 0, or the Source's answer when the data failed.
  std::ptrdiff_t next_block() {
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t at = 0;
    const int rc = la_.read_data_block(a_, &block, &size, &at);
    if (rc == ARCHIVE_EOF) {
      end_ = true;
      return 0;
    }
    if (rc == ARCHIVE_WARN && !check_failed_) {
      check_failed_ = true;
    } else if (rc != ARCHIVE_OK) {
      unsupported_ = unsupported_method(la_, a_);
      return unsupported_ ? kUnreadable : kDamaged;
    }
    if (at < given_) return kDamaged;
    block_ = static_cast<const char*>(block);
    left_ = block ? size : 0;
    block_at_ = at;
    return 0;
  }

  const Libarchive& la_;
  archive* a_;
  const char* block_ = nullptr;
  std::size_t left_ = 0;
  std::int64_t block_at_ = 0;  // where the rest of the block goes in the file
  std::int64_t given_ = 0;     // bytes of the file given so far
  bool end_ = false;
  bool check_failed_ = false;
  bool unsupported_ = false;
};

struct ArchiveFree {
  const Libarchive* la;
  void operator()(archive* a) const { la->read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

// Never "all" formats: mtree would read files named in it from this disk, and
// raw would take any file for an archive.
ArchivePtr open_reader(const Libarchive& la, int fd, std::string& error) {
  ArchivePtr a(la.read_new(), ArchiveFree{&la});
  if (!a) {
    error = "out of memory";
    return ArchivePtr(nullptr, ArchiveFree{&la});
  }
  la.support_filter_all(a.get());
  la.support_format_zip(a.get());
  la.support_format_lha(a.get());
  la.support_format_rar(a.get());
  la.support_format_rar5(a.get());
  la.support_format_7zip(a.get());
  la.support_format_tar(a.get());
  if (la.read_open_fd(a.get(), fd, 64 * 1024) != ARCHIVE_OK) {
    error = la.errno_of(a.get()) == format_error ? "not an archive" : "damaged archive";
    a.reset();
  }
  return a;
}

EntryHeader header_of(const Libarchive& la, archive_entry* e, const char* member, bool whole) {
  EntryHeader h;
  h.member = member;
  h.directory = la.entry_filetype(e) == AE_IFDIR;
  h.refusal = type_refusal(la, e);
  h.encrypted = la.entry_is_encrypted(e) != 0;
  h.whole = whole;
  if (la.entry_size_is_set(e) && la.entry_size(e) >= 0) {
    h.size = static_cast<std::uint64_t>(la.entry_size(e));
  }
  if (la.entry_mtime_is_set(e)) h.mtime = timespec{la.entry_mtime(e), la.entry_mtime_nsec(e)};
  return h;
}

class Entries {
 public:
  Entries(const Libarchive& la, archive* a, int fd, Extraction& extraction, Report& report,
          const Limits& limits)
      : la_(la), a_(a), fd_(fd), extraction_(extraction), report_(report), limits_(limits) {}

  // Reads every entry; false when something stopped the reading.
  bool read() {
    for (bool first = true;; first = false) {
      if (!extraction_.keep_going()) return false;
      archive_entry* e = nullptr;
      const int rc = la_.read_next_header(a_, &e);
      if (rc == ARCHIVE_EOF) return true;
      // ARCHIVE_FAILED: this entry cannot be read (a link whose target does
      // not decompress), the next one may be.
      if (rc < ARCHIVE_FAILED || !e) {
        report_.fail(damaged);
        return false;
      }
      if (first && is_zip(la_, a_)) {
        extraction_.set_zip(true);
        if (!extraction_.check_zip_directory(read_zip_directory(fd_, limits_.max_entries))) {
          return false;
        }
      }
      if (!extraction_.count_entry() || !entry(e, rc >= ARCHIVE_WARN)) return false;
    }
  }

 private:
  bool entry(archive_entry* e, bool whole) {
    const char* member = la_.entry_pathname(e);
    if (!member) member = la_.entry_pathname_utf8(e);
    if (!member) {
      report_.refuse("?", "unreadable name");
      return true;
    }
    BlockData data(la_, a_);
    return extraction_.entry(header_of(la_, e, member, whole), data);
  }

  const Libarchive& la_;
  archive* a_;
  int fd_;
  Extraction& extraction_;
  Report& report_;
  const Limits& limits_;
};

}  // namespace

void extract_with_libarchive(int fd, Output& out, Report& report, const Limits& limits,
                             const Options& options, bool defer_all) {
  std::string error;
  const Libarchive* la = libarchive(error);
  if (!la) {
    report.fail(std::move(error));
    return;
  }
  ArchivePtr a = open_reader(*la, fd, error);
  if (!a) {
    report.fail(std::move(error));
    return;
  }
  Extraction extraction(out, report, limits, options, defer_all);
  Entries entries(*la, a.get(), fd, extraction, report, limits);
  if (entries.read()) {
    a.reset();
    extract_with_unzip(fd, extraction.deferred(), out, report);
  }
  extraction.check_directories();
}

}  // namespace pc::extract
