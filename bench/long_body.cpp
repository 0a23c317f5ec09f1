// A 10 MB message body shown in the message window as the reader shows it:
// the window's rows counted (65,535 at most), the window made and opened,
// the body rendered from where the header box leaves off. Two bodies of
// about five million line feeds each:
//   lf    lines of one byte and a bare LF (the byte before an LF is not shown)
//   crlf  empty lines, CR LF
// Counters, median of five:
//   window_ms   rows counted, window made, body rendered (the goal: under 1 s)
//   render_ms   render_body alone
//   written_ms  window_ms once more with every byte written, the rows that
//               scroll off too (ScrolledOff::written), once
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "reader/body.hpp"
#include "reader/format/body_cursor.hpp"
#include "reader/format/body_markup.hpp"
#include "reader/reader_state.hpp"
#include "wn_bench.hpp"

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::size_t kBodyBytes = 10'000'000;
constexpr int kRepeats = 5;

std::string body_of(const std::string& line) {
  std::string body = "Sender\r\n01-01-91\r\n";
  body.reserve(kBodyBytes + line.size());
  while (body.size() < kBodyBytes) body += line;
  return body;
}

double ms_since(Clock::time_point t0) {
  return std::chrono::duration<double, std::milli>(Clock::now() - t0).count();
}

double median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

struct Shown {
  double window_ms, render_ms;
  int line_count;
};

// The body into a fresh message window, as the reader's message view does it.
Shown show(std::span<const std::uint8_t> body, ScrolledOff how = ScrolledOff::skipped) {
  const Clock::time_point t0 = Clock::now();
  const int rows = count_body_lines(static_cast<std::uint32_t>(body.size()), body);
  const int w = wn_bench::message_window(rows);
  reader_state.body_pos = static_cast<std::int64_t>(body_parts(body).text_start);
  int lines = 0;
  const Clock::time_point t1 = Clock::now();
  render_body(w, msg_header{}, RENDER_WINDOW, body, lines, how);
  const Shown shown{ms_since(t0), ms_since(t1), lines};
  wn_closew(w);
  wn_delw(w);
  return shown;
}

void BM_LongBody(benchmark::State& state, std::string line) {
  wn_bench::start_library();
  const std::string text = body_of(line);
  const std::span<const std::uint8_t> body(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  const auto feeds = static_cast<int>(std::count(text.begin(), text.end(), '\n'));
  std::vector<double> window, render;
  double written = 0;
  for (auto _ : state) {
    written = show(body, ScrolledOff::written).window_ms;
    for (int i = 0; i < kRepeats; ++i) {
      const Shown s = show(body);
      // The rendering starts at the date line's CR: the name line's LF is not in it.
      if (s.line_count != feeds - 1) return state.SkipWithError("the line feeds rendered are not the body's");
      window.push_back(s.window_ms);
      render.push_back(s.render_ms);
    }
  }
  state.counters["body_mb"] = static_cast<double>(text.size()) / 1e6;
  state.counters["line_feeds"] = feeds;
  state.counters["window_ms"] = median(window);
  state.counters["render_ms"] = median(render);
  state.counters["written_ms"] = written;
  wn_reset_state();
}

}  // namespace

BENCHMARK_CAPTURE(BM_LongBody, lf, std::string("x\n"))->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_LongBody, crlf, std::string("\r\n"))->Iterations(1)->Unit(benchmark::kMillisecond);

BENCHMARK_MAIN();
