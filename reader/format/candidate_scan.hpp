// The candidates of a haystack (TextMatcher::candidate) found fast: 64
// bytes at a time, with the processor's widest byte compares.
#pragma once
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <span>

#include "reader/format/text_match.hpp"

// How chunks are tested: with the widest byte compares the processor has
// (AVX2, else SSE2), with SSE2, or byte by byte. All give the same
// candidates.
enum class ScanKernel : std::uint8_t { widest, sse2, bytes };

// The candidates of haystack[begin, end) in order; the bytes after `end`
// are read as the candidates' test reads them.
class CandidateScan {
 public:
  CandidateScan(const TextMatcher& matcher, std::span<const std::uint8_t> haystack, std::size_t begin,
                std::size_t end, ScanKernel kernel = ScanKernel::widest);
  CandidateScan(const TextMatcher& matcher, std::span<const std::uint8_t> haystack)
      : CandidateScan(matcher, haystack, 0, haystack.size()) {}

  // The next candidate, or end when none is left.
  std::size_t next();

 private:
  std::uint64_t tail_chunk(std::size_t at) const;

  const TextMatcher& m_;
  const TextMatcher::Anchor& anchor_;
  std::span<const std::uint8_t> hay_;
  std::size_t end_;
  ScanKernel kernel_;
  std::size_t chunk_at_;  // where the chunk of bits_ starts
  std::size_t next_chunk_;
  std::uint64_t bits_ = 0;  // candidates of the chunk not yet given
};
