// Stored and deflated ZIP data, streamed from the file and checked.
#include "platform/extract/zip_entry_data.hpp"

#include <isa-l/crc.h>
#include <isa-l/igzip_lib.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>

namespace pc::extract {
namespace {

constexpr std::uint32_t kLocalSig = 0x04034b50;
constexpr std::size_t kLocalBytes = 30;
constexpr std::size_t kInputBytes = 32 * 1024;
constexpr std::uint32_t kWide = 0xFFFFFFFFu;  // the size is in a ZIP64 field

// Reads n bytes at offset whole; false at the end of the file or on error.
bool read_at(int fd, unsigned char* buf, std::size_t n, std::uint64_t offset) {
  std::size_t done = 0;
  while (done < n) {
    const ssize_t got = pread(fd, buf + done, n - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return false;
    done += static_cast<std::size_t>(got);
  }
  return true;
}

}  // namespace

std::optional<ZipLocal> read_zip_local(int fd, const ZipRecord& record) {
  unsigned char head[kLocalBytes];
  if (!read_at(fd, head, kLocalBytes, record.local_offset) || zip_le32(head) != kLocalSig) {
    return std::nullopt;
  }
  const std::size_t name = zip_le16(head + 26), extra = zip_le16(head + 28);
  ZipLocal local{record.local_offset + kLocalBytes + name + extra, record.crc, record.compressed,
                 record.size, std::nullopt};
  const std::uint32_t crc = zip_le32(head + 14), compressed = zip_le32(head + 18),
                      size = zip_le32(head + 22);
  if (crc != 0) local.crc = crc;
  if (compressed != 0 && compressed != kWide) local.compressed = compressed;
  if (size != 0 && size != kWide) local.size = size;
  if (extra > 0) {
    std::vector<unsigned char> fields(extra);
    if (!read_at(fd, fields.data(), extra, record.local_offset + kLocalBytes + name)) {
      return std::nullopt;
    }
    local.mtime = zip_extended_mtime(fields.data(), extra);
  }
  return local;
}

ZipEntryData::ZipEntryData(int fd, std::uint16_t method, const ZipLocal& local)
    : fd_(fd), method_(method), local_(local), at_(local.data_offset), left_(local.compressed) {}

ZipEntryData::~ZipEntryData() = default;

bool ZipEntryData::unsupported() const {
  return method_ != kZipStored && method_ != kZipDeflated;
}

std::ptrdiff_t ZipEntryData::read(std::span<char> buf) {
  if (unsupported()) return kUnreadable;
  if (failed_) return kDamaged;
  if (ended_ || buf.empty()) return end();
  const std::ptrdiff_t n =
      method_ == kZipStored ? read_stored(buf) : read_deflated(buf);
  if (n < 0) failed_ = true;
  return n;
}

// 0 when the data came out as declared, else kDamaged.
std::ptrdiff_t ZipEntryData::end() const {
  return given_ == local_.size && crc_ == local_.crc ? 0 : kDamaged;
}

// Straight from the file into buf. Here and inflating, a size other than the
// declared one shows at the end (while the byte limit stops data that run on
// and on).
std::ptrdiff_t ZipEntryData::read_stored(std::span<char> buf) {
  if (local_.compressed != local_.size) return kDamaged;
  if (left_ == 0) {
    ended_ = true;
    return end();
  }
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), left_));
  ssize_t got;
  do {
    got = pread(fd_, buf.data(), want, static_cast<off_t>(at_));
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return kDamaged;  // the file ends inside the data
  const auto n = static_cast<std::size_t>(got);
  at_ += n;
  left_ -= n;
  given_ += n;
  crc_ = crc32_gzip_refl(crc_, reinterpret_cast<const unsigned char*>(buf.data()), n);
  return static_cast<std::ptrdiff_t>(n);
}

bool ZipEntryData::fill_input() {
  // Read into before the stream reads it: no zero fill.
  if (!input_) input_ = std::make_unique_for_overwrite<unsigned char[]>(kInputBytes);
  const std::size_t want = static_cast<std::size_t>(std::min<std::uint64_t>(kInputBytes, left_));
  ssize_t got;
  do {
    got = pread(fd_, input_.get(), want, static_cast<off_t>(at_));
  } while (got < 0 && errno == EINTR);
  if (got <= 0) return false;
  at_ += static_cast<std::uint64_t>(got);
  left_ -= static_cast<std::uint64_t>(got);
  inflater_->next_in = input_.get();
  inflater_->avail_in = static_cast<std::uint32_t>(got);
  return true;
}

// Inflated into buf, reading the compressed data as the stream asks.
std::ptrdiff_t ZipEntryData::read_deflated(std::span<char> buf) {
  if (!inflater_) {
    inflater_ = std::make_unique<inflate_state>();
    isal_inflate_init(inflater_.get());
    inflater_->crc_flag = ISAL_GZIP_NO_HDR;  // raw data, the CRC-32 kept as it inflates
  }
  inflate_state& s = *inflater_;
  const auto room = static_cast<std::uint32_t>(std::min<std::size_t>(buf.size(), 1u << 30));
  s.next_out = reinterpret_cast<std::uint8_t*>(buf.data());
  s.avail_out = room;
  while (s.avail_out == room && s.block_state != ISAL_BLOCK_FINISH) {
    if (s.avail_in == 0 && (left_ == 0 || !fill_input())) return kDamaged;  // it does not end
    const int rc = isal_inflate(&s);
    if (rc != ISAL_DECOMP_OK && rc != ISAL_END_INPUT && rc != ISAL_OUT_OVERFLOW) return kDamaged;
  }
  if (s.block_state == ISAL_BLOCK_FINISH) ended_ = true;
  const std::size_t n = room - s.avail_out;
  given_ += n;
  crc_ = s.crc;
  return n == 0 ? end() : static_cast<std::ptrdiff_t>(n);
}

}  // namespace pc::extract
