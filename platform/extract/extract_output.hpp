// The destination of packet extraction: a directory, held open, into which
// files are written under a temporary name and renamed into place, within a
// byte budget for the whole packet.
#pragma once
#include <sys/stat.h>
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "platform/extract/extract_fd.hpp"

namespace pc::extract {

// Fills the buffer with the next bytes of a file: the count, 0 at the end,
// or -1 when the data cannot be read.
using Source = std::function<std::ptrdiff_t(std::span<char>)>;

class Output {
 public:
  // Opens the directory. packet is the archive being read: no entry may
  // replace it. On failure error says why.
  static std::optional<Output> open(const std::string& dir, std::uint64_t budget,
                                    const struct stat& packet, std::string& error);

  enum class Status {
    written,
    in_the_way,     // a directory, link or other non-file has the name
    is_packet,      // the name is the packet being read
    too_large,      // the budget ran out; nothing of the file is left
    source_failed,  // the source could not be read; nothing is left
    failed,         // the file system refused; error says why
  };
  struct Outcome {
    Status status;
    std::string error;
  };

  // Writes name from source: a temporary file beside it (never following a
  // link), renamed over the name only when complete, with the archive's
  // modification time when it has one.
  Outcome write(const std::string& name, const Source& source,
                const std::optional<timespec>& mtime);

  // Why an entry was refused for status in_the_way or is_packet.
  static std::string_view refusal_for(Status status);
  // The notice for status too_large: "packet too large (limit 1 GiB)".
  std::string too_large_reason() const;

  int fd() const { return dir_.get(); }
  const std::string& path() const { return path_; }
  std::uint64_t budget() const { return budget_; }
  std::uint64_t remaining() const { return budget_ - written_; }

 private:
  Output(Fd dir, std::string path, std::uint64_t budget, const struct stat& packet);
  std::optional<Outcome> check_target(const std::string& name) const;

  Fd dir_;
  std::string path_;
  std::uint64_t budget_;
  std::uint64_t written_ = 0;
  dev_t packet_dev_;
  ino_t packet_ino_;
  std::vector<char> buffer_;
};

}  // namespace pc::extract
