// A body of nothing but line feeds written byte by byte into the message
// window, as the reader renders one: the window has min(lines + 1, 65,535)
// rows, so every line feed past the last row scrolls the whole virtual
// screen up by one. Reports the time per line feed and its fit in the
// number of line feeds (linear: O(N)).
#include <benchmark/benchmark.h>

#include <algorithm>

#include "wn_bench.hpp"

namespace {

constexpr int kMaxRows = 65535;

void BM_LineFeeds(benchmark::State& state) {
  wn_bench::start_library();
  const auto feeds = static_cast<int>(state.range(0));
  const int rows = std::min(feeds + 1, kMaxRows);
  for (auto _ : state) {
    state.PauseTiming();
    const int h = wn_bench::message_window(rows);
    state.ResumeTiming();
    for (int i = 0; i < feeds; ++i) vs_printf(h, 0, 15, 0, "%c", '\n');
    benchmark::DoNotOptimize(wn_table[h]->tiles[0]->currow);
    state.PauseTiming();
    wn_closew(h);
    wn_delw(h);
    state.ResumeTiming();
  }
  state.SetComplexityN(state.range(0));
  state.counters["per_feed"] = benchmark::Counter(
      static_cast<double>(feeds),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  wn_reset_state();
}

}  // namespace

BENCHMARK(BM_LineFeeds)
    ->ArgName("feeds")
    ->Arg(10'000)
    ->Arg(100'000)
    ->Arg(1'000'000)
    ->Arg(5'000'000)
    ->Complexity(benchmark::oN)
    ->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
