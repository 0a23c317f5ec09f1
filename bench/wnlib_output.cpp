// The message window's work: a 32 KB body written byte by byte into a
// 400-row window, and the view scrolled from end to end, by each update
// method. Reports time per byte and per scroll.
#include <benchmark/benchmark.h>

#include <string>

#include "wn_bench.hpp"

namespace {

using wn_bench::start_library;

constexpr int kBodyBytes = 32 * 1024;
constexpr int kRows = 400;

std::string make_body() {
  std::string body;
  for (int line = 0; static_cast<int>(body.size()) < kBodyBytes; ++line) {
    body += "Line " + std::to_string(line) + " of a long message, with some words to fill it up";
    body += '\n';
  }
  body.resize(kBodyBytes);
  return body;
}

int reader_window() { return wn_bench::message_window(kRows); }

void BM_WriteBody(benchmark::State& state) {
  start_library(static_cast<std::uint8_t>(state.range(0)));
  const std::string body = make_body();
  for (auto _ : state) {
    const int h = reader_window();
    for (char c : body) vs_printf(h, 0, 7, 0, "%c", c);
    wn_closew(h);
    wn_delw(h);
  }
  state.SetBytesProcessed(state.iterations() * kBodyBytes);
  state.counters["per_byte"] = benchmark::Counter(
      static_cast<double>(kBodyBytes), benchmark::Counter::kIsIterationInvariantRate |
                                           benchmark::Counter::kInvert);
  wn_reset_state();
}

void BM_ScrollEndToEnd(benchmark::State& state) {
  start_library(static_cast<std::uint8_t>(state.range(0)));
  const std::string body = make_body();
  const int h = reader_window();
  for (char c : body) vs_printf(h, 0, 7, 0, "%c", c);
  const int scrolls = 2 * (kRows - 16);  // down to the end and back
  for (auto _ : state) {
    for (int i = 0; i < kRows - 16; ++i) {
      wn_scrollvs(h, 0, 0, 1);
      wn_updatescroll(h, 0);
    }
    for (int i = 0; i < kRows - 16; ++i) {
      wn_scrollvs(h, 0, 0, -1);
      wn_updatescroll(h, 0);
    }
  }
  state.counters["per_scroll"] = benchmark::Counter(
      static_cast<double>(scrolls),
      benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
  wn_reset_state();
}

}  // namespace

BENCHMARK(BM_WriteBody)->ArgName("method")->Arg(V_MEMORY)->Arg(V_BIOS)->Arg(V_ANSI)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ScrollEndToEnd)->ArgName("method")->Arg(V_MEMORY)->Arg(V_BIOS)->Arg(V_ANSI)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
