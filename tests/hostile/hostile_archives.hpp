// Archives a hostile board could send: ZIPs written byte by byte (lying
// sizes, ZIP64 fields, any mode bits), archives from libarchive's writer
// (links, devices, FIFOs, deflated data) and from the zip program.
#pragma once
#include <sys/stat.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace hostile {

// One member of a ZIP written byte by byte, stored (no compression).
struct ZipMember {
  std::string name;
  std::string data;
  unsigned mode = S_IFREG | 0644;  // Unix mode in the external attributes
  // The uncompressed size the headers declare; the true size when unset.
  std::optional<std::uint64_t> declared_size;
  bool zip64 = false;  // sizes 0xFFFFFFFF with the true ones in a ZIP64 field
};
std::string stored_zip(const std::vector<ZipMember>& members);

// One entry for libarchive's writer.
struct Entry {
  std::string name;
  std::string data;
  unsigned type = S_IFREG;
  std::string link;   // target of a symbolic or hard link
  bool hard = false;  // link is a hard link
};
enum class Format { zip, tar };
// Writes the archive (ZIP members deflated); false on any error.
bool write_archive(const std::filesystem::path& path, Format format,
                   const std::vector<Entry>& entries);

// Runs the zip program quietly in dir with the arguments; its exit status.
int run_zip(const std::filesystem::path& dir, const std::vector<std::string>& args);

void write_bytes(const std::filesystem::path& path, std::string_view bytes);
std::string read_bytes(const std::filesystem::path& path);

// Every name under dir, relative, sorted, without following links.
std::vector<std::string> tree(const std::filesystem::path& dir);

}  // namespace hostile
