// The destination of packet extraction: a directory, held open, into which
// files are written under a temporary name and moved into place without
// replacing anything (but the work file), within a byte budget for the whole
// packet; every file written can be taken back.
#pragma once
#include <sys/stat.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/extract/extract_fd.hpp"
#include "platform/extract/extract_progress.hpp"

namespace pc::extract {

class Temporary;

// Fills the buffer with the next bytes of a file: the count, 0 at the end,
// kDamaged when the data fail (what came before may be kept) or kUnreadable
// when nothing of the file can be had.
using Source = std::function<std::ptrdiff_t(std::span<char>)>;
inline constexpr std::ptrdiff_t kDamaged = -1, kUnreadable = -2;

class Output {
 public:
  // Opens the directory. packet is the archive being read: no entry may
  // replace it. monitor hears of every buffer written. On failure error says
  // why.
  static std::optional<Output> open(const std::string& dir, std::uint64_t budget,
                                    const struct stat& packet, Monitor& monitor,
                                    std::string& error);

  enum class Status {
    written,
    damaged_kept,   // the source failed; what it gave is in place (keep_damaged)
    exists,         // a file of that name is there already
    in_the_way,     // a directory, link or other non-file has the name
    is_packet,      // the name is the packet being read
    too_large,      // the budget ran out; nothing of the file is left
    source_failed,  // the source could not be read; nothing is left
    cancelled,      // the caller cancelled; nothing of the file is left
    failed,         // the file system refused; error says why
  };
  struct Outcome {
    Status status;
    std::string error;
    std::uint64_t length = 0;  // bytes in place (written, damaged_kept)
  };

  struct Target {
    std::string name;
    bool replace = false;       // may replace a regular file (the work file)
    bool keep_damaged = false;  // when the source fails, keep what it gave
  };

  // Writes the target from source: a temporary file beside it (never
  // following a link), moved into place only when complete, with the
  // archive's modification time when it has one.
  Outcome write(const Target& target, const Source& source, const std::optional<timespec>& mtime);

  // Removes every file written so far that is still the file written.
  void remove_written();

  // Why an entry was refused for status exists, in_the_way or is_packet.
  static std::string_view refusal_for(Status status);
  // The notice for status too_large: "packet too large (limit 1 GiB)".
  std::string too_large_reason() const;

  int fd() const { return dir_.get(); }
  std::uint64_t budget() const { return budget_; }
  std::uint64_t remaining() const { return budget_ - written_; }
  Monitor& monitor() { return *monitor_; }

 private:
  struct Written {
    std::string name;
    dev_t dev;
    ino_t ino;
  };

  Output(Fd dir, std::uint64_t budget, const struct stat& packet, Monitor& monitor);
  std::optional<Outcome> check_target(const Target& target) const;
  Outcome place(Temporary& file, const Target& target);
  void remove_written_one(const Written& w) const;

  Fd dir_;
  std::uint64_t budget_;
  std::uint64_t written_ = 0;
  dev_t packet_dev_;
  ino_t packet_ino_;
  Monitor* monitor_;
  std::unique_ptr<char[]> buffer_;  // made at the first write
  std::vector<Written> files_;
};

}  // namespace pc::extract
