// Candidates 64 bytes at a time: first whether the 64 bytes hold the
// anchor's first byte at all, then, where they do, the whole test of
// TextMatcher::candidate on all of them at once. AVX2 where the processor
// has it, else SSE2, else byte by byte.
#include "reader/format/candidate_scan.hpp"

#include <bit>
#include <cstring>

#if defined(__x86_64__)
#include <immintrin.h>
#define QUILLPAK_X86 1
#endif

namespace {

constexpr std::size_t kChunk = 64;
constexpr std::size_t kLookAhead = 3;  // a candidate's test reads 3 bytes past it

using Anchor = TextMatcher::Anchor;

// The top bit of each byte of the word (its first byte lowest) that
// equals b, and no other bit.
std::uint64_t equal_bytes(std::uint64_t word, std::uint8_t b) {
  constexpr std::uint64_t kLow7 = 0x7F7F7F7F7F7F7F7Full;
  const std::uint64_t x = word ^ (0x0101010101010101ull * b);  // zero where equal
  return ~(((x & kLow7) + kLow7) | x | kLow7);
}

// A chunk of 64 bytes from `at` and its candidates as bits.
struct Chunk {
  std::size_t at;
  std::uint64_t bits;
};

// A kernel's find (candidate_kernel.inc).
using FindChunk = Chunk (*)(const Anchor&, const std::uint8_t* p, std::size_t at, std::size_t stop);

#if defined(QUILLPAK_X86)
// SSE2, 16 bytes a vector.
namespace sse2 {
#define KERNEL
typedef std::uint8_t V __attribute__((vector_size(16)));
typedef signed char M __attribute__((vector_size(16)));
constexpr std::size_t kWidth = 16;
inline std::uint64_t bits(M m) { return static_cast<std::uint32_t>(_mm_movemask_epi8(reinterpret_cast<__m128i>(m))); }
#include "reader/format/candidate_kernel.inc"
#undef KERNEL
}  // namespace sse2

// AVX2, 32 bytes a vector, where the processor has it.
namespace avx2 {
#define KERNEL __attribute__((target("avx2")))
typedef std::uint8_t V __attribute__((vector_size(32)));
typedef signed char M __attribute__((vector_size(32)));
constexpr std::size_t kWidth = 32;
KERNEL inline std::uint64_t bits(M m) {
  return static_cast<std::uint32_t>(_mm256_movemask_epi8(reinterpret_cast<__m256i>(m)));
}
#include "reader/format/candidate_kernel.inc"
#undef KERNEL
}  // namespace avx2

FindChunk widest() {
  static const FindChunk find = [] {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") ? avx2::find : sse2::find;
  }();
  return find;
}
#endif

FindChunk find_for(ScanKernel kernel) {
#if defined(QUILLPAK_X86)
  if (kernel == ScanKernel::widest) return widest();
  if (kernel == ScanKernel::sse2) return sse2::find;
#endif
  (void)kernel;
  return nullptr;
}

}  // namespace

CandidateScan::CandidateScan(const TextMatcher& matcher, std::span<const std::uint8_t> haystack,
                             std::size_t begin, std::size_t end, ScanKernel kernel)
    : m_(matcher), anchor_(matcher.anchor()), hay_(haystack), end_(std::min(end, haystack.size())),
      kernel_(kernel), chunk_at_(begin), next_chunk_(begin) {}

// A chunk too near the haystack's end for 67 bytes from `at`: taken from
// n - 67 on and its bits moved to start at `at`, the last three bytes
// tested one by one; all byte by byte without a kernel or in a haystack
// shorter than that.
std::uint64_t CandidateScan::tail_chunk(std::size_t at) const {
  const std::size_t n = hay_.size();
  std::size_t from = at;
  std::uint64_t found = 0;
  if (const FindChunk find = find_for(kernel_); find && n >= kChunk + kLookAhead) {
    from = n - kChunk - kLookAhead;
    const std::size_t shift = at - from;
    if (shift < kChunk) found = find(anchor_, hay_.data(), from, from + 1).bits >> shift;
    from += kChunk;
  }
  // Eight bytes at a time, then one by one: the bytes equal to the
  // anchor's first byte get the whole test.
  const std::uint8_t* const hay = hay_.data();
  const std::uint8_t lower = anchor_.lower[0], upper = anchor_.upper[0];
  const std::size_t stop = std::min(n, at + kChunk);
  std::size_t i = std::max(at, from);
  for (; i + 8 <= stop; i += 8) {
    std::uint64_t word;
    std::memcpy(&word, hay + i, sizeof word);
    if constexpr (std::endian::native == std::endian::big) word = __builtin_bswap64(word);
    std::uint64_t first = equal_bytes(word, lower) | equal_bytes(word, upper);
    for (; first != 0; first &= first - 1) {
      const std::size_t k = i + static_cast<std::size_t>(__builtin_ctzll(first)) / 8;
      if (m_.candidate(hay_, k)) found |= std::uint64_t{1} << (k - at);
    }
  }
  for (; i < stop; ++i) {
    const std::uint8_t b = hay[i];
    if ((b == lower || b == upper) && m_.candidate(hay_, i)) found |= std::uint64_t{1} << (i - at);
  }
  return found;
}

std::size_t CandidateScan::next() {
  if (bits_ == 0) {
    if (!m_.can_match()) return end_;
    const std::size_t n = hay_.size();
    const FindChunk find = find_for(kernel_);
    std::size_t at = next_chunk_;
    while (bits_ == 0) {
      if (at >= end_) {
        chunk_at_ = next_chunk_ = end_;
        return end_;
      }
      if (find && at + kChunk + kLookAhead <= n) {
        const Chunk c = find(anchor_, hay_.data(), at, std::min(end_, n - kChunk - kLookAhead + 1));
        at = c.at;
        if (c.bits == 0) continue;
        bits_ = c.bits;
      } else {
        bits_ = tail_chunk(at);
      }
      chunk_at_ = at;
      at += kChunk;
      // Positions at end_ or after are not this scan's.
      if (end_ - chunk_at_ < kChunk) bits_ &= (std::uint64_t{1} << (end_ - chunk_at_)) - 1;
    }
    next_chunk_ = at;
  }
  const auto bit = static_cast<std::size_t>(__builtin_ctzll(bits_));
  bits_ &= bits_ - 1;
  return chunk_at_ + bit;
}
