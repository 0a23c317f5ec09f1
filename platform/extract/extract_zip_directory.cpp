// The ZIP end record and central directory, read through a window of the
// file. Offsets are taken as declared, or, when nothing is there, counted
// back from the record that follows (a ZIP with bytes put before it).
#include "platform/extract/extract_zip_directory.hpp"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <memory>
#include <unordered_set>
#include <vector>

namespace pc::extract {
namespace {

constexpr std::uint32_t kEndSig = 0x06054b50, kLocatorSig = 0x07064b50, kEnd64Sig = 0x06064b50,
                        kCentralSig = 0x02014b50;
constexpr std::size_t kEndBytes = 22, kLocatorBytes = 20, kEnd64Bytes = 56, kCentralBytes = 46;
constexpr std::size_t kMaxComment = 0xFFFF;
constexpr std::uint32_t kMask32 = 0xFFFFFFFFu;
constexpr std::uint16_t kZip64Extra = 0x0001, kTimestampExtra = 0x5455;

std::uint16_t le16(const unsigned char* p) { return zip_le16(p); }
std::uint32_t le32(const unsigned char* p) { return zip_le32(p); }
std::uint64_t le64(const unsigned char* p) {
  return static_cast<std::uint64_t>(le32(p)) | (static_cast<std::uint64_t>(le32(p + 4)) << 32);
}

// Bytes of the file at an offset, through a window of 64 KiB or more.
class Reader {
 public:
  Reader(int fd, std::uint64_t size) : fd_(fd), size_(size) {}

  std::uint64_t size() const { return size_; }

  // n bytes at offset, valid until the next call; null past the end.
  const unsigned char* at(std::uint64_t offset, std::size_t n) {
    if (offset > size_ || n > size_ - offset) return nullptr;
    if (offset < start_ || offset - start_ + n > length_) {
      const std::uint64_t want = std::min<std::uint64_t>(std::max<std::size_t>(n, kWindow),
                                                         size_ - offset);
      length_ = static_cast<std::size_t>(want);
      // Filled from the file before it is read: no zero fill.
      if (length_ > capacity_) {
        window_ = std::make_unique_for_overwrite<unsigned char[]>(length_);
        capacity_ = length_;
      }
      start_ = offset;
      if (!fill()) {
        length_ = 0;
        return nullptr;
      }
    }
    return window_.get() + (offset - start_);
  }

 private:
  static constexpr std::size_t kWindow = 64 * 1024;

  bool fill() {
    std::size_t done = 0;
    while (done < length_) {
      const ssize_t n = pread(fd_, window_.get() + done, length_ - done,
                              static_cast<off_t>(start_ + done));
      if (n <= 0) return false;
      done += static_cast<std::size_t>(n);
    }
    return true;
  }

  int fd_;
  std::uint64_t size_;
  std::unique_ptr<unsigned char[]> window_;
  std::size_t capacity_ = 0;
  std::size_t length_ = 0;  // bytes of the window read from start_
  std::uint64_t start_ = 0;
};

struct End {
  std::uint64_t entries = 0;
  std::uint64_t directory_size = 0;
  std::uint64_t directory_offset = 0;
  std::uint64_t follows = 0;  // where the record after the directory starts
};

// The ZIP64 end record that the locator before the end record at end_at
// points to, when there is one.
std::optional<End> zip64_end(Reader& r, std::uint64_t end_at) {
  if (end_at < kLocatorBytes) return std::nullopt;
  const std::uint64_t locator_at = end_at - kLocatorBytes;
  const unsigned char* loc = r.at(locator_at, kLocatorBytes);
  if (!loc || le32(loc) != kLocatorSig) return std::nullopt;
  std::uint64_t record_at = le64(loc + 8);
  const unsigned char* rec = r.at(record_at, kEnd64Bytes);
  if ((!rec || le32(rec) != kEnd64Sig) && locator_at >= kEnd64Bytes) {
    record_at = locator_at - kEnd64Bytes;
    rec = r.at(record_at, kEnd64Bytes);
  }
  if (!rec || le32(rec) != kEnd64Sig) return std::nullopt;
  return End{le64(rec + 32), le64(rec + 40), le64(rec + 48), record_at};
}

std::optional<End> end_record(Reader& r) {
  if (r.size() < kEndBytes) return std::nullopt;
  const std::uint64_t tail = std::min<std::uint64_t>(r.size(), kEndBytes + kMaxComment);
  const std::uint64_t tail_at = r.size() - tail;
  const unsigned char* bytes = r.at(tail_at, static_cast<std::size_t>(tail));
  if (!bytes) return std::nullopt;
  // From the last place a record can start back to the first, looking only
  // where a 'P' is.
  for (auto i = static_cast<std::size_t>(tail - kEndBytes + 1); i > 0;) {
    const void* sig = memrchr(bytes, kEndSig & 0xFF, i);
    if (!sig) break;
    i = static_cast<std::size_t>(static_cast<const unsigned char*>(sig) - bytes);
    const unsigned char* p = bytes + i;
    if (le32(p) != kEndSig || i + kEndBytes + le16(p + 20) > tail) continue;
    const std::uint64_t at = tail_at + i;
    // Taken before the window moves on to a ZIP64 record.
    const End plain{le16(p + 10), le32(p + 12), le32(p + 16), at};
    if (std::optional<End> wide = zip64_end(r, at)) return wide;
    return plain;
  }
  return std::nullopt;
}

// Calls fn(id, field, length) for each whole extra field; stops when fn
// returns true.
template <class Fn>
void each_extra(const unsigned char* e, std::size_t length, Fn fn) {
  const unsigned char* const end = e + length;
  while (end - e >= 4) {
    const std::uint16_t id = le16(e), len = le16(e + 2);
    const unsigned char* field = e + 4;
    if (static_cast<std::size_t>(end - field) < len) break;
    if (fn(id, field, len)) break;
    e = field + len;
  }
}

// The record at p, the ZIP64 extra field giving the sizes and offset that do
// not fit in 32 bits.
ZipRecord parse_record(const unsigned char* p) {
  ZipRecord r;
  r.made_by = le16(p + 4);
  r.flags = le16(p + 8);
  r.method = le16(p + 10);
  r.dos_time = le16(p + 12);
  r.dos_date = le16(p + 14);
  r.crc = le32(p + 16);
  r.compressed = le32(p + 20);
  r.size = le32(p + 24);
  r.external = le32(p + 38);
  r.local_offset = le32(p + 42);
  const bool wide_size = r.size == kMask32, wide_compressed = r.compressed == kMask32,
             wide_offset = r.local_offset == kMask32;
  const std::size_t name = le16(p + 28), extra = le16(p + 30);
  r.name.assign(reinterpret_cast<const char*>(p + kCentralBytes), name);
  std::replace(r.name.begin(), r.name.end(), '\\', '/');
  const unsigned char* e = p + kCentralBytes + name;
  each_extra(e, extra, [&](std::uint16_t id, const unsigned char* field, std::size_t len) {
    if (id != kZip64Extra) return false;
    std::size_t at = 0;
    const auto next = [&](std::uint64_t& value) {
      if (at + 8 > len) return;
      value = le64(field + at);
      at += 8;
    };
    if (wide_size) next(r.size);
    if (wide_compressed) next(r.compressed);
    if (wide_offset) next(r.local_offset);
    return true;
  });
  r.mtime = zip_extended_mtime(e, extra);
  return r;
}

bool is_central_record(Reader& r, std::uint64_t at) {
  const unsigned char* p = r.at(at, 4);
  return p && le32(p) == kCentralSig;
}

}  // namespace

std::uint16_t zip_le16(const unsigned char* p) {
  return static_cast<std::uint16_t>(p[0] | (p[1] << 8));
}
std::uint32_t zip_le32(const unsigned char* p) {
  return static_cast<std::uint32_t>(zip_le16(p)) |
         (static_cast<std::uint32_t>(zip_le16(p + 2)) << 16);
}

std::optional<std::int64_t> zip_extended_mtime(const unsigned char* extra, std::size_t length) {
  std::optional<std::int64_t> mtime;
  each_extra(extra, length, [&](std::uint16_t id, const unsigned char* field, std::size_t len) {
    if (id != kTimestampExtra) return false;
    if (len >= 5 && (field[0] & 1) != 0) mtime = static_cast<std::int32_t>(le32(field + 1));
    return true;
  });
  return mtime;
}

std::optional<ZipDirectory> read_zip_directory(int fd, std::uint64_t max_entries) {
  struct stat st {};
  if (fstat(fd, &st) != 0 || st.st_size < 0) return std::nullopt;
  Reader r(fd, static_cast<std::uint64_t>(st.st_size));
  const std::optional<End> end = end_record(r);
  if (!end || end->directory_size > end->follows) return std::nullopt;
  ZipDirectory dir;
  if (end->entries == 0) return dir;
  std::uint64_t at = end->directory_offset, shift = 0;
  if (!is_central_record(r, at)) {
    at = end->follows - end->directory_size;
    shift = at - end->directory_offset;
  }
  std::unordered_set<std::uint64_t> locals;
  for (std::uint64_t i = 0; i < end->entries; ++i) {
    const unsigned char* p = r.at(at, kCentralBytes);
    if (!p || le32(p) != kCentralSig) return std::nullopt;
    const std::size_t length = kCentralBytes + le16(p + 28) + le16(p + 30) + le16(p + 32);
    if (at + length > end->follows || !(p = r.at(at, length))) return std::nullopt;
    ZipRecord record = parse_record(p);
    if (locals.insert(record.local_offset).second) {
      dir.declared_bytes = record.size > std::numeric_limits<std::uint64_t>::max() - dir.declared_bytes
                               ? std::numeric_limits<std::uint64_t>::max()
                               : dir.declared_bytes + record.size;
      record.local_offset += shift;
      dir.records.push_back(std::move(record));
      if (++dir.entries > max_entries) break;
    }
    at += length;
  }
  std::stable_sort(dir.records.begin(), dir.records.end(),
                   [](const ZipRecord& a, const ZipRecord& b) { return a.local_offset < b.local_offset; });
  return dir;
}

}  // namespace pc::extract
