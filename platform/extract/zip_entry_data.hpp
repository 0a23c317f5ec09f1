// The data of one ZIP entry, read from the archive file at the offsets its
// headers give: stored or deflated (ISA-L's inflate, a streaming one at two
// or three times zlib's speed), checked against the CRC-32 and the size
// declared. Other methods are left to the unzip fallback.
#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <optional>
#include <span>
#include <vector>

#include "platform/extract/extract_entries.hpp"
#include "platform/extract/extract_zip_directory.hpp"

struct inflate_state;

namespace pc::extract {

// The entry's local header: where its data starts, the check and sizes it
// gives (the central directory's where it leaves them out: zero, or a
// ZIP64 mark), and the modification time its extra fields give.
struct ZipLocal {
  std::uint64_t data_offset = 0;
  std::uint32_t crc = 0;
  std::uint64_t compressed = 0;
  std::uint64_t size = 0;
  std::optional<std::int64_t> mtime;
};
// Nothing when the local header is not there whole.
std::optional<ZipLocal> read_zip_local(int fd, const ZipRecord& record);

// The methods read here.
inline constexpr std::uint16_t kZipStored = 0, kZipDeflated = 8;

class ZipEntryData final : public EntryData {
 public:
  ZipEntryData(int fd, std::uint16_t method, const ZipLocal& local);
  ~ZipEntryData() override;
  ZipEntryData(const ZipEntryData&) = delete;
  ZipEntryData& operator=(const ZipEntryData&) = delete;

  // The bytes that follow, 0 at the end; kDamaged when the data fail their
  // check (given whole before it) or cannot be read on, kUnreadable for a
  // method not read here.
  std::ptrdiff_t read(std::span<char> buf) override;
  bool unsupported() const override;

 private:
  std::ptrdiff_t read_stored(std::span<char> buf);
  std::ptrdiff_t read_deflated(std::span<char> buf);
  bool fill_input();
  std::ptrdiff_t end() const;

  int fd_;
  std::uint16_t method_;
  ZipLocal local_;
  std::uint64_t at_;          // the next compressed byte in the file
  std::uint64_t left_;        // compressed bytes not yet read
  std::uint64_t given_ = 0;   // bytes of the file given so far
  std::uint32_t crc_ = 0;
  bool ended_ = false;        // the data are all given
  bool failed_ = false;
  std::unique_ptr<inflate_state> inflater_;  // made at the first deflated read
  std::unique_ptr<unsigned char[]> input_;  // made at the first fill
};

}  // namespace pc::extract
