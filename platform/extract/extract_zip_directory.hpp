// A ZIP file's own account of itself, read before any entry is written: the
// end-of-central-directory record (ZIP64 too) and the central directory it
// points to.
#pragma once
#include <cstdint>
#include <optional>

namespace pc::extract {

struct ZipDirectory {
  // Entries with a local header of their own (records that share one count
  // once, as they are read once), and the sum of their declared sizes.
  std::uint64_t entries = 0;
  std::uint64_t declared_bytes = 0;
};

// Reads the directory of the ZIP file open as fd; counting stops past
// max_entries. Nothing when the file has no end record or the directory it
// points to is not there whole: a packet cut short.
std::optional<ZipDirectory> read_zip_directory(int fd, std::uint64_t max_entries);

}  // namespace pc::extract
