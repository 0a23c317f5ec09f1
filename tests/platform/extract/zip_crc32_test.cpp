// The folded CRC-32 gives zlib's value for every length and alignment, and
// when carried on over pieces.
#include "platform/extract/zip_crc32.hpp"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <string>

namespace {

namespace ex = pc::extract;

// Takes zlib's own running value in crc, so 0 starts a new checksum; at is an offset into s, and
// at + n must not pass its end, as nothing here checks it.
std::uint32_t zlib_crc(std::uint32_t crc, const std::string& s, std::size_t at, std::size_t n) {
  return static_cast<std::uint32_t>(
      crc32_z(crc, reinterpret_cast<const Bytef*>(s.data() + at), n));
}

// The fixed seed gives the same bytes on each run, so a failing offset and length can be
// reproduced.
std::string bytes(std::size_t n) {
  std::string s(n, '\0');
  std::uint32_t seed = 7;
  for (char& c : s) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}

TEST(ZipCrc32, MatchesZlibAtEveryLengthAndAlignment) {
  const std::string data = bytes(1 << 20);
  for (std::size_t at = 0; at < 16; ++at) {
    for (std::size_t n = 0; n <= 300; ++n) {
      ASSERT_EQ(ex::zip_crc32(0, std::span(data).subspan(at, n)), zlib_crc(0, data, at, n))
          << "at " << at << ", " << n << " bytes";
    }
  }
  EXPECT_EQ(ex::zip_crc32(0, data), zlib_crc(0, data, 0, data.size()));
  // The well-known CRC-32 check value, a reference that does not depend on zlib.
  EXPECT_EQ(ex::zip_crc32(0, std::string_view("123456789")), 0xCBF43926u);
}

TEST(ZipCrc32, CarriesOnOverPieces) {
  const std::string data = bytes(200000);
  std::uint32_t crc = 0;
  // Steps run 1, 4, 13, 40 and so on, wrapping below 70002, so small and large pieces mix; min
  // trims the last one.
  for (std::size_t at = 0, step = 1; at < data.size(); at += step, step = step * 3 % 70001 + 1) {
    const std::size_t n = std::min(step, data.size() - at);
    crc = ex::zip_crc32(crc, std::span(data).subspan(at, n));
  }
  EXPECT_EQ(crc, zlib_crc(0, data, 0, data.size()));
}

}  // namespace
