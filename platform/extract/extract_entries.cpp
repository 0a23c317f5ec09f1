// The entries of an archive, one by one, through the rules.
#include "platform/extract/extract_entries.hpp"

#include <archive_entry.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string_view>

#include "platform/extract/extract_names.hpp"
#include "platform/extract/extract_zip_directory.hpp"

namespace pc::extract {
namespace {

constexpr const char* damaged = "damaged archive";
// libarchive's error number for data it cannot understand (its
// ARCHIVE_ERRNO_FILE_FORMAT, which the public header does not give).
constexpr int format_error = EILSEQ;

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

// libarchive's answer when it lacks an entry's compression method.
bool unsupported_method(archive* a) {
  const char* msg = archive_error_string(a);
  return archive_errno(a) == format_error && msg &&
         std::strstr(msg, "compression method") != nullptr;
}

// The current entry's data as a Source, block by block as libarchive gives
// them: a failed check (a ZIP's bad CRC) comes with the last block, which is
// kept, so that a damaged work file is kept as far as it was read; a hole
// between blocks (a sparse tar entry) reads as zeros.
class EntryData {
 public:
  explicit EntryData(archive* a) : a_(a) {}

  std::ptrdiff_t read(std::span<char> buf) {
    for (;;) {
      if (block_at_ > given_) return zeros(buf);
      if (left_ > 0) return copy(buf);
      if (end_) return check_failed_ ? kDamaged : 0;
      if (const std::ptrdiff_t failed = next_block()) return failed;
    }
  }

  // The data failed because libarchive lacks the entry's compression.
  bool unsupported() const { return unsupported_; }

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
    const int rc = archive_read_data_block(a_, &block, &size, &at);
    if (rc == ARCHIVE_EOF) {
      end_ = true;
      return 0;
    }
    if (rc == ARCHIVE_WARN && !check_failed_) {
      check_failed_ = true;
    } else if (rc != ARCHIVE_OK) {
      unsupported_ = unsupported_method(a_);
      return unsupported_ ? kUnreadable : kDamaged;
    }
    if (at < given_) return kDamaged;
    block_ = static_cast<const char*>(block);
    left_ = block ? size : 0;
    block_at_ = at;
    return 0;
  }

  archive* a_;
  const char* block_ = nullptr;
  std::size_t left_ = 0;
  std::int64_t block_at_ = 0;  // where the rest of the block goes in the file
  std::int64_t given_ = 0;     // bytes of the file given so far
  bool end_ = false;
  bool check_failed_ = false;
  bool unsupported_ = false;
};

std::string too_many(std::uint64_t limit) {
  return "packet has too many entries (limit " + std::to_string(limit) + ")";
}

}  // namespace

bool Extraction::read_entries() {
  std::uint64_t count = 0;
  for (;;) {
    if (!out_.monitor().keep_going()) {
      report_.fail(kCancelled);
      return false;
    }
    archive_entry* e = nullptr;
    const int rc = archive_read_next_header(a_, &e);
    if (rc == ARCHIVE_EOF) return true;
    // ARCHIVE_FAILED: this entry cannot be read (a link whose target does
    // not decompress), the next one may be.
    if (rc < ARCHIVE_FAILED || !e) {
      report_.fail(damaged);
      return false;
    }
    if (count == 0 && is_zip(a_) && !check_zip_directory()) return false;
    if (++count > limits_.max_entries) {
      report_.fail(too_many(limits_.max_entries));
      return false;
    }
    out_.monitor().entry_read();
    if (!entry(e, rc >= ARCHIVE_WARN)) return false;
  }
}

// The limits against the archive's own account, before anything is
// written. A ZIP without a readable directory was cut short.
bool Extraction::check_zip_directory() {
  const std::optional<ZipDirectory> dir = read_zip_directory(fd_, limits_.max_entries);
  if (!dir) {
    report_.fail(damaged);
    return false;
  }
  if (dir->entries > limits_.max_entries) {
    report_.fail(too_many(limits_.max_entries));
    return false;
  }
  if (dir->declared_bytes > out_.budget()) {
    report_.fail(out_.too_large_reason());
    return false;
  }
  return true;
}

void Extraction::check_directories() {
  for (const auto& [name, member] : directories_) {
    if (names_.contains(name_key(name))) {
      report_.refuse(member, "directory of the same name as a file");
    }
  }
}

bool Extraction::is_work_file(const std::string& name) const {
  return !options_.work_file.empty() && name_key(name) == name_key(options_.work_file);
}

bool Extraction::entry(archive_entry* e, bool header_whole) {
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
  const bool work_file = is_work_file(checked.name);
  if (!work_file) {
    if (const std::string_view why = protected_refusal(checked.name, options_.protected_names);
        !why.empty()) {
      report_.refuse(member, why);
      return true;
    }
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
  if (!header_whole) {
    report_.damaged(member);
    return true;
  }
  std::optional<std::uint64_t> size;
  if (archive_entry_size_is_set(e) && archive_entry_size(e) >= 0) {
    size = static_cast<std::uint64_t>(archive_entry_size(e));
  }
  Output::Target target{work_file ? options_.work_file : checked.name, work_file, work_file};
  FallbackEntry accepted{member, std::move(checked.name), std::move(target), size};
  if (defer_all_) {
    deferred_.push_back(std::move(accepted));
    return true;
  }
  std::optional<timespec> mtime;
  if (archive_entry_mtime_is_set(e)) {
    mtime = timespec{archive_entry_mtime(e), archive_entry_mtime_nsec(e)};
  }
  return write(std::move(accepted), mtime);
}

bool Extraction::write(FallbackEntry entry, const std::optional<timespec>& mtime) {
  EntryData data(a_);
  const Output::Outcome outcome =
      out_.write(entry.target, [&](std::span<char> buf) { return data.read(buf); }, mtime);
  if (outcome.status != Output::Status::source_failed) {
    return report_.record(outcome, entry.target.name, entry.member, out_);
  }
  if (!data.unsupported()) {
    report_.damaged(entry.member);
    return true;
  }
  if (is_zip(a_)) {
    deferred_.push_back(std::move(entry));
    return true;
  }
  report_.fail("unsupported compression method");
  return false;
}

}  // namespace pc::extract
