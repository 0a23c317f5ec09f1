// CPU time of the frame writer alone, per frame, on the frames of a reader:
//   BM_WriterScroll   a framed window of prose scrolled by one line (Down)
//   BM_WriterPage     the window's text replaced (PgDn)
//   BM_WriterRepaint  the whole screen after it was invalidated
// The bytes per frame are counters.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/reader_frames.hpp"

namespace {

using pc::Frame;
using pc::FrameWriter;

void run(benchmark::State& state, int step, bool invalidate) {
  const std::vector<Frame> frames = bench::ReaderFrames().road(step);
  FrameWriter w;
  w.update(frames[0]);
  std::size_t i = 1, bytes = 0, n = 0;
  for (auto _ : state) {
    if (invalidate) w.invalidate();
    const std::string out = w.update(frames[i]);
    bytes += out.size();
    ++n;
    benchmark::DoNotOptimize(out.data());
    if (++i == frames.size()) i = 1;
  }
  state.counters["bytes_per_frame"] = static_cast<double>(bytes) / static_cast<double>(n);
}

void BM_WriterScroll(benchmark::State& state) { run(state, 1, false); }
void BM_WriterPage(benchmark::State& state) { run(state, 16, false); }
void BM_WriterRepaint(benchmark::State& state) { run(state, 1, true); }
BENCHMARK(BM_WriterScroll);
BENCHMARK(BM_WriterPage);
BENCHMARK(BM_WriterRepaint);

}  // namespace

BENCHMARK_MAIN();
