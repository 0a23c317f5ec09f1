// Archives for the extraction tests, good and hostile: ZIPs written byte by
// byte here (stored, shrunk or deflated, any mode bits, lying sizes, ZIP64
// fields, data descriptors, bad checks, data cut short),
// archives from libarchive's writer (ZIP deflated, tar, tar.gz; links,
// devices, FIFOs) and from the zip program.
#pragma once
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace testing_pc {

// Every libarchive entry's modification time: 2001-01-01 00:00:00 UTC, even
// seconds as DOS times keep them.
constexpr std::time_t kEntryTime = 978307200;

// One member of an archive.
struct Entry {
  std::string name;
  std::string data;
  unsigned type = S_IFREG;  // the file type bits
  std::string link;         // libarchive: target of a symbolic or hard link
  bool hard = false;        // libarchive: link is a hard link
  // libarchive: after data, repeated written repeat times (a member of
  // hundreds of megabytes without holding it in memory).
  std::string repeated;
  std::uint64_t repeat = 0;
  // The rest only in a ZIP written byte by byte.
  unsigned perm = 0644;  // with type, the Unix mode in the external attributes
  // The size the headers declare (compressed and uncompressed); the true
  // sizes when unset.
  std::optional<std::uint64_t> declared_size;
  bool zip64 = false;   // sizes 0xFFFFFFFF with the true ones in a ZIP64 field
  bool shrink = false;  // method 1 (shrinking), else stored
  bool deflate = false;     // method 8, deflated by zlib
  bool descriptor = false;  // the CRC and sizes in a data descriptor after the data
  bool bad_crc = false;     // the CRC the headers give is one off
  std::size_t cut = 0;      // bytes left off the end of the data (the sizes agree)
};

// A ZIP written byte by byte, "made by" Unix: methods, modes, sizes and
// checks that neither the zip program nor libarchive's writer produce.
std::string raw_zip(const std::vector<Entry>& entries);

enum class Format {
  zip,     // libarchive, deflated
  zip_fast,  // libarchive, deflated at the fastest level (members of hundreds of MiB)
  tar,     // libarchive, POSIX tar
  tar_gz,  // libarchive, POSIX tar, gzipped
  raw_zip  // raw_zip()
};
// Writes the archive; a failure says what libarchive said.
::testing::AssertionResult write_archive(const std::filesystem::path& path, Format format,
                                         const std::vector<Entry>& entries);

// Sets the uncompressed size of a ZIP's first entry, in its local and its
// central header.
void declare_size(std::string& zip, std::uint32_t size);

// Runs the zip program quietly ("zip -q -X" and the arguments) in dir; its
// exit status.
int run_zip(const std::filesystem::path& dir, const std::vector<std::string>& args);

}  // namespace testing_pc
