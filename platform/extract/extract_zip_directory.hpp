// A ZIP file's own account of itself, read before any entry is written: the
// end-of-central-directory record (ZIP64 too) and the central directory it
// points to.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace pc::extract {

// One entry as the central directory records it.
struct ZipRecord {
  std::string name;           // backslashes shown as slashes
  std::uint16_t made_by = 0;  // its high byte the system: 3 is Unix
  std::uint16_t flags = 0;
  std::uint16_t method = 0;
  std::uint16_t dos_time = 0, dos_date = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed = 0;
  std::uint64_t size = 0;
  std::uint32_t external = 0;  // attributes: the Unix mode in the high half
  std::uint64_t local_offset = 0;
  std::optional<std::int64_t> mtime;  // an extended timestamp field's
};

struct ZipDirectory {
  // Entries with a local header of their own (records that share one count
  // once, as they are read once), and the sum of their declared sizes.
  std::uint64_t entries = 0;
  std::uint64_t declared_bytes = 0;
  // Those entries, the first record of each local header, in the order of
  // the local headers (offsets where they are found, when the declared
  // ones are shifted by bytes put before the ZIP).
  std::vector<ZipRecord> records;
};

// The modification time an extended timestamp field (0x5455) among the
// extra fields gives, when one does.
std::optional<std::int64_t> zip_extended_mtime(const unsigned char* extra, std::size_t length);

std::uint16_t zip_le16(const unsigned char* p);
std::uint32_t zip_le32(const unsigned char* p);

// Reads the directory of the ZIP file open as fd; counting stops past
// max_entries. Nothing when the file has no end record or the directory it
// points to is not there whole: a packet cut short.
std::optional<ZipDirectory> read_zip_directory(int fd, std::uint64_t max_entries);

}  // namespace pc::extract
