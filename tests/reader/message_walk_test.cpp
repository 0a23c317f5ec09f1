// The walk over a message file in memory: every header found, the file
// cut inside a header or a body named, and the walk on its own thread
// giving the same places step by step to waiters on other threads.
#include "reader/message_walk.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <thread>
#include <vector>

#include "tools/packet/packet_builder.hpp"

namespace {

std::span<const std::uint8_t> span_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// A file of n messages of a few lines each, and where their headers lie.
struct File {
  std::string bytes;
  std::vector<std::size_t> at;
};

File file_of(int n) {
  File f;
  for (const packet::Message& m : packet::generated(1, n, 3)) {
    f.at.push_back(f.bytes.size());
    f.bytes += packet::message_file({m});
  }
  return f;
}

std::vector<std::size_t> walked(const std::string& bytes, std::optional<std::string>* torn) {
  std::vector<std::size_t> at;
  *torn = walk_messages(span_of(bytes), [&](std::size_t a) { at.push_back(a); });
  return at;
}

TEST(WalkMessages, EveryHeaderAndWhereTheFileIsCut) {
  const File f = file_of(40);
  std::optional<std::string> torn;
  EXPECT_EQ(walked(f.bytes, &torn), f.at);
  EXPECT_FALSE(torn);
  EXPECT_TRUE(walked("", &torn).empty());
  EXPECT_FALSE(torn);

  const std::size_t third = f.at[2];
  // Inside the third header: two messages, the cut named.
  EXPECT_EQ(walked(f.bytes.substr(0, third + 100), &torn),
            std::vector<std::size_t>(f.at.begin(), f.at.begin() + 2));
  EXPECT_EQ(torn,
            "tidepost.msg ends inside the header of message 3 at byte " + std::to_string(third));
  // Inside the third body: it counts, cut short.
  EXPECT_EQ(walked(f.bytes.substr(0, third + 172 + 5), &torn).size(), 3u);
  ASSERT_TRUE(torn);
  EXPECT_TRUE(torn->starts_with("tidepost.msg ends inside message 3 (")) << *torn;
  const std::string body = std::to_string(f.at[3] - third - 172);
  EXPECT_TRUE(torn->ends_with("): 5 of " + body + " bytes of its text")) << *torn;
}

// What waiting for each step in turn gives: the places, and the count at the end.
std::vector<std::size_t> stepped(const MessageWalk& walk, std::size_t step) {
  std::vector<std::size_t> at;
  for (std::size_t k = 0;; ++k) {
    const std::size_t end = walk.wait_for_step(k);
    if (end <= k * step) return at;
    EXPECT_LE(end, (k + 1) * step);
    for (std::size_t i = k * step; i < end; ++i) at.push_back(walk.at(i));
  }
}

TEST(MessageWalk, StepByStepTheSamePlaces) {
  const File f = file_of(100);
  const std::string cut = f.bytes.substr(0, f.at[70] + 10);
  for (const std::size_t step : {1u, 7u, 50u, 100u, 512u}) {
    for (const std::string* bytes : {&f.bytes, &cut}) {
      for (const bool own_thread : {true, false}) {
        std::optional<std::string> torn;
        const std::vector<std::size_t> want = walked(*bytes, &torn);
        const MessageWalk walk(span_of(*bytes), step, own_thread);
        EXPECT_EQ(stepped(walk, step), want) << step;
        EXPECT_EQ(walk.torn(), torn) << step;
        EXPECT_EQ(walk.wait_for_step(1000), std::min(want.size(), 1000 * step));
      }
    }
  }
  const MessageWalk empty(span_of(""), 4);
  EXPECT_EQ(empty.wait_for_step(0), 0u);
  EXPECT_FALSE(empty.torn());
}

// Waiters for different steps on threads of their own, all at once, while
// the walk goes on: each gets its own messages.
TEST(MessageWalk, WaitersOnOtherThreads) {
  const File f = file_of(3000);
  constexpr std::size_t kStep = 64;
  const MessageWalk walk(span_of(f.bytes), kStep);
  std::atomic<std::size_t> next{0};
  std::vector<std::vector<std::size_t>> got((f.at.size() + kStep - 1) / kStep + 1);
  {
    std::vector<std::jthread> waiters;
    for (int t = 0; t < 8; ++t) {
      waiters.emplace_back([&] {
        for (std::size_t k = next++; k < got.size(); k = next++) {
          const std::size_t end = walk.wait_for_step(k);
          for (std::size_t i = k * kStep; i < end; ++i) got[k].push_back(walk.at(i));
        }
      });
    }
  }
  std::vector<std::size_t> all;
  for (const auto& g : got) all.insert(all.end(), g.begin(), g.end());
  EXPECT_EQ(all, f.at);
  EXPECT_TRUE(got.back().empty()) << "no step past the end";
}

}  // namespace
