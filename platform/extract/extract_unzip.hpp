// The outside unzip program, for the entries libarchive cannot decompress:
// finding it and running it without a terminal, a shell or user options.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/extract/extract_progress.hpp"

namespace pc::extract::unzip {

// The unzip program in an absolute directory of PATH, or empty.
std::string find_program();

// A member pattern that matches exactly this name (no wild cards, no option).
std::string literal_pattern(std::string_view member);

enum class Status {
  ok,             // the program ran and reported no error
  member_failed,  // a member failed (a bad CRC, growing past its size...)
  cancelled,      // the monitor said stop; the program was killed
  failed,         // the program could not run or the archive is unusable
};

struct Run {
  Status status = Status::failed;
  std::string reason;  // why not, for a notice
};

// Runs program to extract the members (exact names) of the archive open as
// archive_fd into the directory open as dir_fd. Member paths are kept as
// stored, never restoring owners, links or permissions beyond what unzip
// does by default; no output file may grow past max_file_bytes. The monitor
// is asked about every 50 ms whether to go on. The child dies with this
// process, and its group is known to the exit clean-up while it runs.
Run run(const std::string& program, int archive_fd, int dir_fd,
        const std::vector<std::string>& members, std::uint64_t max_file_bytes, Monitor& monitor);

}  // namespace pc::extract::unzip
