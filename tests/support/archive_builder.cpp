#include "support/archive_builder.hpp"

#include <algorithm>
#include <archive.h>
#include <archive_entry.h>
#include <zlib.h>

#include "support/command.hpp"
#include "support/files.hpp"

namespace fs = std::filesystem;

namespace testing_pc {
namespace {

std::uint32_t crc32(std::string_view data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

// Shrinking with literal codes only: every byte a 9-bit code, low bit first.
std::string shrink_literals(std::string_view data) {
  std::string out;
  std::uint32_t bits = 0;
  int count = 0;
  for (unsigned char c : data) {
    bits |= static_cast<std::uint32_t>(c) << count;
    count += 9;
    while (count >= 8) {
      out += static_cast<char>(bits & 0xFF);
      bits >>= 8;
      count -= 8;
    }
  }
  if (count > 0) out += static_cast<char>(bits & 0xFF);
  return out;
}

// Raw deflate data, as a ZIP holds it.
std::string deflated(std::string_view data) {
  z_stream z{};
  if (deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY) != Z_OK) return {};
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  const bool ended = deflate(&z, Z_FINISH) == Z_STREAM_END;
  out.resize(ended ? z.total_out : 0);
  deflateEnd(&z);
  return out;
}

// The entry's data as the archive holds it.
std::string packed_data(const Entry& e) {
  std::string data = e.shrink ? shrink_literals(e.data) : e.deflate ? deflated(e.data) : e.data;
  data.resize(data.size() - std::min(e.cut, data.size()));
  return data;
}

void put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
void put64(std::string& s, std::uint64_t v) {
  put32(s, static_cast<std::uint32_t>(v));
  put32(s, static_cast<std::uint32_t>(v >> 32));
}

bool write_all(archive* a, std::string_view data) {
  return data.empty() ||
         archive_write_data(a, data.data(), data.size()) == static_cast<la_ssize_t>(data.size());
}

::testing::AssertionResult libarchive_write(const fs::path& path, Format format,
                                            const std::vector<Entry>& entries) {
  archive* a = archive_write_new();
  if (format == Format::zip || format == Format::zip_fast) {
    archive_write_set_format_zip(a);
    if (format == Format::zip_fast) archive_write_set_options(a, "zip:compression-level=1");
  } else {
    archive_write_set_format_pax_restricted(a);
    if (format == Format::tar_gz) archive_write_add_filter_gzip(a);
  }
  ::testing::AssertionResult result = ::testing::AssertionSuccess();
  const auto fail = [&](const std::string& what) {
    if (result) result = ::testing::AssertionFailure() << what << ": " << archive_error_string(a);
  };
  if (archive_write_open_filename(a, path.c_str()) != ARCHIVE_OK) fail("open " + path.string());
  for (const Entry& e : entries) {
    if (!result) break;
    archive_entry* ae = archive_entry_new();
    archive_entry_set_pathname(ae, e.name.c_str());
    archive_entry_set_filetype(ae, e.type);
    archive_entry_set_perm(ae, 0644);
    archive_entry_set_mtime(ae, kEntryTime, 0);
    if (e.hard) {
      archive_entry_set_hardlink(ae, e.link.c_str());
    } else if (!e.link.empty()) {
      archive_entry_set_symlink(ae, e.link.c_str());
    }
    archive_entry_set_size(
        ae, static_cast<la_int64_t>(e.data.size() + e.repeated.size() * e.repeat));
    if (archive_write_header(a, ae) != ARCHIVE_OK) {
      fail("header of " + e.name);
    } else if (!write_all(a, e.data)) {
      fail("data of " + e.name);
    }
    for (std::uint64_t i = 0; result && i < e.repeat; ++i) {
      if (!write_all(a, e.repeated)) fail("data of " + e.name);
    }
    archive_entry_free(ae);
  }
  if (archive_write_close(a) != ARCHIVE_OK) fail("close " + path.string());
  archive_write_free(a);
  return result;
}

}  // namespace

std::string raw_zip(const std::vector<Entry>& entries) {
  std::string out, central;
  for (const Entry& e : entries) {
    const std::string data = packed_data(e);
    // A declared size stands for both sizes.
    const std::uint64_t size = e.declared_size.value_or(e.data.size());
    const std::uint64_t packed = e.declared_size.value_or(data.size());
    std::string extra;
    if (e.zip64) {
      put16(extra, 0x0001);
      put16(extra, 16);
      put64(extra, size);    // uncompressed
      put64(extra, packed);  // compressed
    }
    const auto size32 = [&](std::uint64_t v) {
      return e.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(v);
    };
    const unsigned version = e.zip64 ? 45 : e.deflate ? 20 : 10;
    const unsigned method = e.shrink ? 1 : e.deflate ? 8 : 0;  // else stored
    const std::uint32_t crc = crc32(e.data) + (e.bad_crc ? 1 : 0);
    const auto offset = static_cast<std::uint32_t>(out.size());
    // A local header with a data descriptor leaves the check and sizes 0.
    const auto common = [&](std::string& s, bool blank) {
      put16(s, version);                   // version needed
      put16(s, e.descriptor ? 0x0008 : 0);  // flags
      put16(s, method);
      put16(s, 0);     // time
      put16(s, 0x21);  // date: 1980-01-01
      put32(s, blank ? 0 : crc);
      put32(s, blank ? 0 : size32(packed));
      put32(s, blank ? 0 : size32(size));
      put16(s, static_cast<unsigned>(e.name.size()));
      put16(s, static_cast<unsigned>(extra.size()));
    };
    put32(out, 0x04034b50);
    common(out, e.descriptor);
    out += e.name + extra + data;
    if (e.descriptor) {
      put32(out, 0x08074b50);
      put32(out, crc);
      put32(out, size32(packed));
      put32(out, size32(size));
    }
    put32(central, 0x02014b50);
    put16(central, (3u << 8) | 45);  // made by Unix
    common(central, false);
    put16(central, 0);  // comment length
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, (e.type | e.perm) << 16);
    put32(central, offset);
    central += e.name + extra;
  }
  const auto central_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<unsigned>(entries.size()));
  put16(out, static_cast<unsigned>(entries.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, central_offset);
  put16(out, 0);
  return out;
}

::testing::AssertionResult write_archive(const fs::path& path, Format format,
                                         const std::vector<Entry>& entries) {
  if (format != Format::raw_zip) return libarchive_write(path, format, entries);
  write_file(path, raw_zip(entries));
  return ::testing::AssertionSuccess();
}

void declare_size(std::string& zip, std::uint32_t size) {
  const auto patch = [&](std::size_t at) {
    for (std::size_t i = 0; i < 4; ++i) zip[at + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  };
  patch(zip.find("PK\x03\x04") + 22);
  patch(zip.find("PK\x01\x02") + 24);
}

int run_zip(const fs::path& dir, const std::vector<std::string>& args) {
  std::vector<std::string> argv{"zip", "-q", "-X"};
  argv.insert(argv.end(), args.begin(), args.end());
  return run_command(argv, dir).status;
}

}  // namespace testing_pc
