#include "reader/format/candidate_scan.hpp"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

std::vector<std::size_t> scanned(const TextMatcher& m, std::span<const std::uint8_t> hay, std::size_t begin,
                                 std::size_t end, ScanKernel kernel) {
  std::vector<std::size_t> out;
  CandidateScan scan(m, hay, begin, end, kernel);
  for (std::size_t j = scan.next(); j < std::min(end, hay.size()); j = scan.next()) out.push_back(j);
  return out;
}

std::vector<std::size_t> one_by_one(const TextMatcher& m, std::span<const std::uint8_t> hay, std::size_t begin,
                                    std::size_t end) {
  std::vector<std::size_t> out;
  for (std::size_t j = begin; j < std::min(end, hay.size()); ++j) {
    if (m.candidate(hay, j)) out.push_back(j);
  }
  return out;
}

// The first match of a part of the haystack as the file search finds it:
// candidates of the whole haystack within the part, each tried in the part.
std::optional<TextMatch> find_in_part(const TextMatcher& m, std::span<const std::uint8_t> hay, std::size_t begin,
                                      std::size_t end) {
  CandidateScan scan(m, hay, begin, end);
  for (std::size_t j = scan.next(); j < end; j = scan.next()) {
    if (auto t = m.match_around(hay.subspan(begin, end - begin), j - begin)) return t;
  }
  return std::nullopt;
}

// Haystacks and needles of the needle's letters in both cases and of the
// bytes that may draw nothing, long enough for the 64-byte chunks and the
// short tails.
struct Sample {
  std::string hay, needle;
  std::size_t begin, end;
};

std::vector<Sample> samples() {
  std::mt19937 rng(1913);
  const std::string alphabet = std::string("aAbBcC \t\r\n\x01\x02\x03\b\x84\x8E.", 17) + std::string(1, '\0');
  std::vector<Sample> out;
  for (int n = 0; n < 3000; ++n) {
    Sample s;
    s.hay.resize(rng() % 400);
    for (char& c : s.hay) c = alphabet[rng() % alphabet.size()];
    s.needle.resize(1 + rng() % 5);
    for (char& c : s.needle) c = "abcABC \n.\x84\t"[rng() % 11];
    s.begin = s.hay.empty() ? 0 : rng() % s.hay.size();
    s.end = s.begin + rng() % (s.hay.size() - s.begin + 1);
    out.push_back(std::move(s));
  }
  return out;
}

TEST(CandidateScan, EveryKernelFindsTheCandidatesOfTheByteTest) {
  for (const Sample& s : samples()) {
    const TextMatcher m(bytes_of(s.needle));
    const auto hay = bytes_of(s.hay);
    for (const auto& [begin, end] : {std::pair{std::size_t{0}, s.hay.size()}, std::pair{s.begin, s.end}}) {
      const std::vector<std::size_t> want = one_by_one(m, hay, begin, end);
      for (const ScanKernel k : {ScanKernel::widest, ScanKernel::sse2, ScanKernel::bytes}) {
        ASSERT_EQ(scanned(m, hay, begin, end, k), want)
            << testing::PrintToString(s.hay) << " / " << testing::PrintToString(s.needle) << " kernel "
            << static_cast<int>(k) << " [" << begin << ", " << end << ")";
      }
    }
  }
}

// Every match has its anchor on a candidate: the search by candidates
// finds what trying every start finds, in the whole haystack and in a part
// of it searched within the whole.
TEST(CandidateScan, NoMatchIsMissed) {
  for (const Sample& s : samples()) {
    const TextMatcher m(bytes_of(s.needle));
    const auto hay = bytes_of(s.hay);
    const auto every_start = [&](std::span<const std::uint8_t> h) -> std::optional<TextMatch> {
      for (std::size_t i = 0; i < h.size(); ++i) {
        if (auto t = m.match_at(h, i)) return t;
      }
      return std::nullopt;
    };
    EXPECT_EQ(m.find(hay), every_start(hay)) << testing::PrintToString(s.hay) << " / " << s.needle;
    EXPECT_EQ(find_in_part(m, hay, s.begin, s.end), every_start(hay.subspan(s.begin, s.end - s.begin)))
        << testing::PrintToString(s.hay) << " / " << s.needle << " [" << s.begin << ", " << s.end << ")";
  }
}

}  // namespace
