// CRC-32 by folding 64 bytes at a time with PCLMULQDQ and a Barrett
// reduction at the end; zlib's table code for short runs, the tail, and
// processors without the instruction.
#include "platform/extract/zip_crc32.hpp"

#include <zlib.h>

#include <cstddef>

#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace pc::extract {
namespace {

std::uint32_t table_crc(std::uint32_t crc, const unsigned char* p, std::size_t n) {
  return static_cast<std::uint32_t>(crc32_z(crc, p, n));
}

#if defined(__x86_64__)

// The folding constants of the reflected polynomial 0x04C11DB7.
alignas(16) constexpr std::uint64_t k1k2[] = {0x0154442bd4, 0x01c6e41596};
// k1k2 carries a block 64 bytes ahead, k3k4 16 bytes; they are not interchangeable.
alignas(16) constexpr std::uint64_t k3k4[] = {0x01751997d0, 0x00ccaa009e};
alignas(16) constexpr std::uint64_t k5k0[] = {0x0163cd6124, 0x0000000000};
alignas(16) constexpr std::uint64_t poly[] = {0x01db710641, 0x01f7011641};

// Multiplies the halves of x by the matching halves of k. The XOR of the products stands for x
// moved ahead by k's distance, so next must be the 16 bytes found there.
__attribute__((target("pclmul,sse4.1"))) __m128i fold(__m128i x, __m128i k, __m128i next) {
  const __m128i lo = _mm_clmulepi64_si128(x, k, 0x00);
  const __m128i hi = _mm_clmulepi64_si128(x, k, 0x11);
  return _mm_xor_si128(_mm_xor_si128(hi, lo), next);
}

__m128i load(const unsigned char* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}

// n at least 64 and a multiple of 16; crc as the bit-inverted running value.
__attribute__((target("pclmul,sse4.1"))) std::uint32_t folded_crc(std::uint32_t crc,
                                                                   const unsigned char* p,
                                                                   std::size_t n) {
  // The running value enters by XOR into the first four bytes; the blocks that follow are loaded
  // as they are.
  __m128i x1 = _mm_xor_si128(load(p), _mm_cvtsi32_si128(static_cast<int>(crc)));
  __m128i x2 = load(p + 16), x3 = load(p + 32), x4 = load(p + 48);
  p += 64;
  n -= 64;
  const __m128i k12 = _mm_load_si128(reinterpret_cast<const __m128i*>(k1k2));
  // Four lanes advance side by side. With n 112, 64 bytes are already loaded and 48 remain, so
  // this loop is skipped and the 16-byte loop below runs three times.
  for (; n >= 64; p += 64, n -= 64) {
    x1 = fold(x1, k12, load(p));
    x2 = fold(x2, k12, load(p + 16));
    x3 = fold(x3, k12, load(p + 32));
    x4 = fold(x4, k12, load(p + 48));
  }
  const __m128i k34 = _mm_load_si128(reinterpret_cast<const __m128i*>(k3k4));
  // Merged in file order, x1 being the earliest: each fold moves it 16 bytes on, onto the next
  // lane.
  x1 = fold(x1, k34, x2);
  x1 = fold(x1, k34, x3);
  x1 = fold(x1, k34, x4);
  for (; n >= 16; p += 16, n -= 16) x1 = fold(x1, k34, load(p));

  // 128 bits to 64, then Barrett's reduction to 32.
  const __m128i mask = _mm_setr_epi32(~0, 0, ~0, 0);
  __m128i x = _mm_xor_si128(_mm_srli_si128(x1, 8), _mm_clmulepi64_si128(x1, k34, 0x10));
  const __m128i k5 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(k5k0));
  x = _mm_xor_si128(_mm_clmulepi64_si128(_mm_and_si128(x, mask), k5, 0x00), _mm_srli_si128(x, 4));
  const __m128i pm = _mm_load_si128(reinterpret_cast<const __m128i*>(poly));
  __m128i t = _mm_clmulepi64_si128(_mm_and_si128(x, mask), pm, 0x10);
  t = _mm_clmulepi64_si128(_mm_and_si128(t, mask), pm, 0x00);
  // The remainder is left in the second 32-bit lane, hence index 1.
  return static_cast<std::uint32_t>(_mm_extract_epi32(_mm_xor_si128(x, t), 1));
}

bool has_clmul() {
  static const bool yes = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("sse4.1");
  return yes;
}

#endif

}  // namespace

std::uint32_t zip_crc32(std::uint32_t crc, std::span<const char> bytes) {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t n = bytes.size();
#if defined(__x86_64__)
  if (n >= 64 && has_clmul()) {
    // Rounded down to a multiple of 16: of 120 bytes, 112 are folded and 8 go to the table code.
    const std::size_t whole = n & ~static_cast<std::size_t>(15);
    // crc is held in its final, inverted form between calls, while folding needs the raw register;
    // so it is inverted on the way in and out.
    crc = ~folded_crc(~crc, p, whole);
    p += whole;
    n -= whole;
  }
#endif
  // An empty span may have a null pointer, for which zlib would return 0 instead of crc.
  return n == 0 ? crc : table_crc(crc, p, n);
}

}  // namespace pc::extract
