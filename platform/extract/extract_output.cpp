// The destination of packet extraction: temporary file, the move into place
// that replaces nothing, byte budget, taking back.
#include "platform/extract/extract_output.hpp"

#include <fcntl.h>
#include <stdio.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/extract/extract_temp.hpp"
#include "platform/pc/fd_io.hpp"

namespace pc::extract {
namespace {

constexpr std::size_t buffer_bytes = 64 * 1024;

std::string failure(const char* what, const std::string& name, int err) {
  return std::string(what) + " " + name + ": " + std::strerror(err);
}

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


// The stamp is kept where the file system allows; a file without it is
// still the right file.
void stamp(int fd, const timespec& mtime) {
  const timespec times[2] = {{0, UTIME_NOW}, mtime};
  futimens(fd, times);
}

// Renames from over nothing: fails with EEXIST when to exists, whatever it
// is. A file system without renameat2's flag gets link() and unlink(), which
// cannot replace either.
bool rename_no_replace(int dir, const char* from, const char* to) {
  if (renameat2(dir, from, dir, to, RENAME_NOREPLACE) == 0) return true;
  if (errno != EINVAL && errno != ENOSYS && errno != EOPNOTSUPP) return false;
  if (linkat(dir, from, dir, to, 0) != 0) return false;
  unlinkat(dir, from, 0);
  return true;
}

}  // namespace

std::string_view Output::refusal_for(Status status) {
  switch (status) {
    case Status::is_packet:
      return "the packet itself has that name";
    case Status::exists:
      return "a file of that name is there already";
    default:
      return "a directory or link of that name is in the way";
  }
}

std::string Output::too_large_reason() const {
  return "packet too large (limit " + size_text(budget_) + ")";
}

std::optional<Output> Output::open(const std::string& dir, std::uint64_t budget,
                                   const struct stat& packet, Monitor& monitor,
                                   std::string& error) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) {
    error = failure("cannot open the directory", dir, errno);
    return std::nullopt;
  }
  return Output(Fd(fd), budget, packet, monitor);
}

Output::Output(Fd dir, std::uint64_t budget, const struct stat& packet, Monitor& monitor)
    : dir_(std::move(dir)),
      budget_(budget),
      packet_dev_(packet.st_dev),
      packet_ino_(packet.st_ino),
      monitor_(&monitor) {}

std::optional<Output::Outcome> Output::check_target(const Target& target) const {
  struct stat st {};
  if (fstatat(dir_.get(), target.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
    if (errno == ENOENT) return std::nullopt;
    return Outcome{Status::failed, failure("cannot write", target.name, errno)};
  }
  if (!S_ISREG(st.st_mode)) return Outcome{Status::in_the_way, {}};
  if (st.st_dev == packet_dev_ && st.st_ino == packet_ino_) {
    return Outcome{Status::is_packet, {}};
  }
  if (!target.replace) return Outcome{Status::exists, {}};
  return std::nullopt;
}

Output::Outcome Output::place(Temporary& file, const Target& target) {
  const char* name = target.name.c_str();
  bool moved;
  if (target.replace) {
    // The last look: a link or a directory put there meanwhile is refused.
    if (auto refused = check_target(target)) return *refused;
    moved = renameat(dir_.get(), file.name().c_str(), dir_.get(), name) == 0;
  } else {
    moved = rename_no_replace(dir_.get(), file.name().c_str(), name);
  }
  if (!moved) {
    const int err = errno;
    if (err == EEXIST || err == EISDIR || err == ENOTDIR) {
      if (auto refused = check_target(target)) return *refused;
      return {Status::exists, {}};
    }
    return {Status::failed, failure("cannot write", target.name, err)};
  }
  file.renamed();
  files_.push_back({target.name, file.dev(), file.ino()});
  if (!file.close()) {  // a write that failed late
    const int err = errno;
    remove_written_one(files_.back());
    files_.pop_back();
    return {Status::failed, failure("cannot write", target.name, err)};
  }
  return {Status::written, {}};
}

Output::Outcome Output::write(const Target& target, const Source& source,
                              const std::optional<timespec>& mtime) {
  if (auto refused = check_target(target)) return *refused;
  std::optional<Temporary> file = Temporary::make(dir_.get(), TempKind::file);
  if (!file) return {Status::failed, failure("cannot write", target.name, errno)};
  // Every byte the source gives is written before it is read: no zero fill.
  if (!buffer_) buffer_ = std::make_unique_for_overwrite<char[]>(buffer_bytes);
  const std::span<char> buffer(buffer_.get(), buffer_bytes);
  std::uint64_t length = 0;
  bool whole = true;
  for (;;) {
    const std::ptrdiff_t n = source(buffer);
    if (n == kDamaged) {
      whole = false;
      break;
    }
    if (n < 0) return {Status::source_failed, {}};
    if (n == 0) break;
    const auto count = static_cast<std::uint64_t>(n);
    if (count > remaining() - length) return {Status::too_large, {}};
    if (!pc::write_all(file->fd(), std::string_view(buffer_.get(), static_cast<std::size_t>(n)))) {
      return {Status::failed, failure("cannot write", target.name, errno)};
    }
    length += count;
    monitor_->wrote(count);
    if (!monitor_->keep_going()) return {Status::cancelled, {}};
  }
  if (!whole && !target.keep_damaged) return {Status::source_failed, {}};
  if (mtime && whole) stamp(file->fd(), *mtime);
  Outcome placed = place(*file, target);
  if (placed.status != Status::written) return placed;
  written_ += length;
  return {whole ? Status::written : Status::damaged_kept, {}, length};
}

void Output::remove_written() {
  for (const Written& w : files_) remove_written_one(w);
  files_.clear();
}

void Output::remove_written_one(const Written& w) const {
  struct stat st {};
  if (fstatat(dir_.get(), w.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == w.dev &&
      st.st_ino == w.ino) {
    unlinkat(dir_.get(), w.name.c_str(), 0);
  }
}

}  // namespace pc::extract
