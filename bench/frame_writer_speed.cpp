// CPU time of the frame writer alone, per frame, on the frames of a reader:
//   BM_WriterScroll   a framed window of prose scrolled by one line (Down)
//   BM_WriterPage     the window's text replaced (PgDn)
//   BM_WriterRepaint  the whole screen after it was invalidated
//   BM_WriterNext     the next message of a few lines (Enter)
// The bytes per frame are counters.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "bench/reader_frames.hpp"

namespace {

using pc::Frame;
using pc::FrameWriter;

void run(benchmark::State& state, const std::vector<Frame>& frames, bool invalidate) {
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

const bench::ReaderFrames& reader() {
  static const bench::ReaderFrames frames;
  return frames;
}

void BM_WriterScroll(benchmark::State& state) { run(state, reader().road(1), false); }
void BM_WriterPage(benchmark::State& state) { run(state, reader().road(16), false); }
void BM_WriterRepaint(benchmark::State& state) { run(state, reader().road(1), true); }
void BM_WriterNext(benchmark::State& state) {
  run(state, reader().messages(1, bench::ReaderFrames::kMessages), false);
}
BENCHMARK(BM_WriterScroll);
BENCHMARK(BM_WriterPage);
BENCHMARK(BM_WriterRepaint);
BENCHMARK(BM_WriterNext);

}  // namespace

BENCHMARK_MAIN();
