// Our own ZIP reader, on archives written byte by byte here with zlib:
// stored and deflated data, a data descriptor, and data that fail their
// check or end early, each beside a good member that must still come out.
#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/extract/extract.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace fs = std::filesystem;
namespace ex = pc::extract;

namespace {

using namespace testing_pc;
using Names = std::vector<std::string>;

void put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}

std::uint32_t crc_of(const std::string& data) {
  return static_cast<std::uint32_t>(
      crc32(0, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(data.size())));
}

std::string deflated(const std::string& data) {
  z_stream z{};
  EXPECT_EQ(deflateInit2(&z, 6, Z_DEFLATED, -MAX_WBITS, 8, Z_DEFAULT_STRATEGY), Z_OK);
  std::string out(deflateBound(&z, data.size()), '\0');
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.data()));
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = reinterpret_cast<Bytef*>(out.data());
  z.avail_out = static_cast<uInt>(out.size());
  EXPECT_EQ(deflate(&z, Z_FINISH), Z_STREAM_END);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

struct Member {
  std::string name;
  std::string data;
  bool deflate = false;
  bool descriptor = false;     // sizes and CRC after the data, zeros in the local header
  bool bad_crc = false;        // the headers' CRC is off by one
  std::size_t cut = 0;         // compressed bytes left out (the headers agree)
};

// A ZIP of the members, made by DOS, in order.
std::string zip(const std::vector<Member>& members) {
  std::string out, central;
  for (const Member& m : members) {
    std::string body = m.deflate ? deflated(m.data) : m.data;
    body.resize(body.size() - m.cut);
    const std::uint32_t crc = crc_of(m.data) + (m.bad_crc ? 1 : 0);
    const auto size = static_cast<std::uint32_t>(m.data.size());
    const auto packed = static_cast<std::uint32_t>(body.size());
    const unsigned flags = m.descriptor ? 0x0008 : 0, method = m.deflate ? 8 : 0;
    const auto offset = static_cast<std::uint32_t>(out.size());
    put32(out, 0x04034b50);
    put16(out, 20);
    put16(out, flags);
    put16(out, method);
    put16(out, 0);       // time
    put16(out, 0x2A21);  // 2001-01-01
    put32(out, m.descriptor ? 0 : crc);
    put32(out, m.descriptor ? 0 : packed);
    put32(out, m.descriptor ? 0 : size);
    put16(out, static_cast<unsigned>(m.name.size()));
    put16(out, 0);
    out += m.name + body;
    if (m.descriptor) {
      put32(out, 0x08074b50);
      put32(out, crc);
      put32(out, packed);
      put32(out, size);
    }
    put32(central, 0x02014b50);
    put16(central, 20);
    put16(central, 20);
    put16(central, flags);
    put16(central, method);
    put16(central, 0);
    put16(central, 0x2A21);
    put32(central, crc);
    put32(central, packed);
    put32(central, size);
    put16(central, static_cast<unsigned>(m.name.size()));
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put16(central, 0);
    put32(central, 0);
    put32(central, offset);
    central += m.name;
  }
  const auto central_at = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<unsigned>(members.size()));
  put16(out, static_cast<unsigned>(members.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, central_at);
  put16(out, 0);
  return out;
}

// Text that compresses, long enough to cross the reader's buffers.
std::string long_text() {
  std::string s;
  for (int i = 0; s.size() < 300 * 1024; ++i) s += "Line " + std::to_string(i * 7919 % 10007) + " of it\r\n";
  return s;
}

TEST(ZipReader, EachMemberComesOutOrIsDamagedAlone) {
  const std::string text = long_text();
  const Member good{.name = "after.txt", .data = "after"};
  struct Case {
    const char* label;
    Member member;
    bool damaged;
  } const cases[] = {
      {"stored", {.name = "data.bin", .data = text}, false},
      {"deflated", {.name = "data.bin", .data = text, .deflate = true}, false},
      {"empty, deflated", {.name = "data.bin", .data = "", .deflate = true}, false},
      {"deflated, data descriptor",
       {.name = "data.bin", .data = text, .deflate = true, .descriptor = true}, false},
      {"stored, data descriptor", {.name = "data.bin", .data = text, .descriptor = true}, false},
      {"stored, bad CRC", {.name = "data.bin", .data = text, .bad_crc = true}, true},
      {"deflated, bad CRC", {.name = "data.bin", .data = text, .deflate = true, .bad_crc = true},
       true},
      {"deflated, cut short", {.name = "data.bin", .data = text, .deflate = true, .cut = 100},
       true},
      {"stored, cut short", {.name = "data.bin", .data = text, .cut = 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    const ScratchDir dir("zip-reader");
    const fs::path packet = dir.path() / "MAIL.QZ1", dest = dir.path() / "out";
    fs::create_directory(dest);
    write_file(packet, zip({c.member, good}));
    const ex::Result r = ex::packet(packet.string(), dest.string());
    EXPECT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(read_file(dest / "after.txt"), "after");
    if (c.damaged) {
      EXPECT_EQ(r.refused, Names{"data.bin (damaged)"});
      EXPECT_EQ(listing(dest), Names{"after.txt"});
    } else {
      EXPECT_TRUE(r.refused.empty());
      EXPECT_EQ(r.files, (Names{"data.bin", "after.txt"}));
      EXPECT_EQ(read_file(dest / "data.bin"), c.member.data);
    }
  }
}

// The work file failing its check is kept whole as read.
TEST(ZipReader, ADeflatedWorkFileWithABadCrcIsKeptWhole) {
  const std::string text = long_text();
  const ScratchDir dir("zip-reader");
  const fs::path packet = dir.path() / "MAIL.QZ1", dest = dir.path() / "out";
  fs::create_directory(dest);
  write_file(packet, zip({{.name = "tidepost.msg", .data = text, .deflate = true, .bad_crc = true}}));
  const ex::Result r = ex::packet(packet.string(), dest.string(), {}, {.work_file = "tidepost.msg"});
  EXPECT_TRUE(r.ok) << r.reason;
  EXPECT_TRUE(r.work_file_damaged);
  EXPECT_EQ(r.work_file_damage, "failed its check, " + std::to_string(text.size()) + " bytes kept");
  EXPECT_EQ(read_file(dest / "tidepost.msg"), text);
}

}  // namespace
