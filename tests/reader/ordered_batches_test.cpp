// Batches made on worker threads come out in order, never too far ahead of
// the one taken, and a failure of one stops the rest and reaches the caller.
#include "reader/ordered_batches.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <functional>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

namespace {

// make(i, text) for the batches 0 .. count-1 that one(i) returns.
std::function<bool(std::size_t, std::string&)> counted(std::size_t count,
                                                      std::function<std::string(std::size_t)> one) {
  return [count, one = std::move(one)](std::size_t i, std::string& text) {
    if (i >= count) return false;
    text = one(i);
    return true;
  };
}

TEST(OrderedBatches, TakenInOrderWhateverOrderTheyAreMadeIn) {
  for (unsigned workers : {1u, 2u, 8u}) {
    std::string taken;
    in_order(
        workers, 4,
        counted(40,
                [](std::size_t i) {
                  // Later batches are quicker: they finish first.
                  std::this_thread::sleep_for(std::chrono::microseconds((40 - i) * 50));
                  return std::to_string(i) + ",";
                }),
        [&](std::string& text) { taken += text; });
    std::string want;
    for (int i = 0; i < 40; ++i) want += std::to_string(i) + ",";
    EXPECT_EQ(taken, want) << workers << " workers";
  }
}

TEST(OrderedBatches, NeverMoreThanAheadPastTheOneTaken) {
  std::atomic<std::size_t> taken{0}, furthest{0};
  in_order(
      6, 3,
      counted(100,
              [&](std::size_t i) {
                const std::size_t past = i - taken.load();
                std::size_t seen = furthest.load();
                while (past > seen && !furthest.compare_exchange_weak(seen, past)) {
                }
                return std::string(1, 'x');
              }),
      [&](std::string&) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        ++taken;
      });
  EXPECT_EQ(taken.load(), 100u);
  EXPECT_LE(furthest.load(), 3u);
}

TEST(OrderedBatches, AFailureStopsTheRestAndIsThrownHere) {
  for (unsigned workers : {1u, 4u}) {
    std::atomic<int> made{0};
    std::vector<std::string> taken;
    const auto make = [&](std::size_t i) {
      ++made;
      if (i == 5) throw std::runtime_error("batch 5");
      return std::to_string(i);
    };
    EXPECT_THROW(in_order(workers, 4, counted(1000, make), [&](std::string& t) { taken.push_back(t); }),
                 std::runtime_error);
    EXPECT_LE(taken.size(), 5u) << "nothing from the failed batch on";
    EXPECT_LT(made.load(), 20) << workers << " workers stopped early";
  }
  EXPECT_THROW(in_order(3, 2, counted(10, [](std::size_t i) { return std::to_string(i); }),
                        [](std::string& t) {
                          if (t == "2") throw std::logic_error("take");
                        }),
               std::logic_error);
}

// Batches until make says there are no more, each made only once its
// input is there (here a count another thread raises), in order; each text
// comes to make empty.
TEST(OrderedBatches, UntilMakeSaysNoneAndWaitingForInput) {
  for (unsigned workers : {1u, 2u, 8u}) {
    std::atomic<std::size_t> known{0};
    std::jthread feed([&] {
      for (std::size_t n = 1; n <= 30; ++n) {
        std::this_thread::sleep_for(std::chrono::microseconds(100));
        known = n;
        known.notify_all();
      }
    });
    std::atomic<int> given_full{0};
    std::string taken;
    in_order(
        workers, 4,
        [&](std::size_t i, std::string& text) {
          if (!text.empty()) ++given_full;
          for (std::size_t k = known; k <= i && k < 30; k = known) known.wait(k);
          if (i >= 30) return false;
          text = std::to_string(i) + ",";
          return true;
        },
        [&](std::string& text) { taken += text; });
    std::string want;
    for (int i = 0; i < 30; ++i) want += std::to_string(i) + ",";
    EXPECT_EQ(taken, want) << workers << " workers";
    EXPECT_EQ(given_full.load(), 0);
  }
}

TEST(OrderedBatches, NoBatches) {
  bool called = false;
  in_order(4, 2, counted(0, [&](std::size_t) { called = true; return std::string(); }),
           [&](std::string&) { called = true; });
  EXPECT_FALSE(called);
  for (unsigned workers : {1u, 4u}) {
    in_order(workers, 2, [](std::size_t, std::string&) { return false; },
             [&](std::string&) { called = true; });
  }
  EXPECT_FALSE(called);
}

}  // namespace
