// CPU time of the frame writer alone, per frame, on the frames of a reader:
//   BM_WriterScroll   a framed window of prose scrolled by one line (Down)
//   BM_WriterPage     the window's text replaced (PgDn)
//   BM_WriterRepaint  the whole screen after it was invalidated
// The bytes per frame are counters.
#include <benchmark/benchmark.h>

#include <random>
#include <string>
#include <vector>

#include "platform/terminal/frame_writer.hpp"

namespace {

using pc::Frame;
using pc::FrameWriter;

constexpr int kRows = 25, kCols = 80, kTop = 7, kBottom = 22, kLines = 400;

void put(Frame& f, int col, int row, std::uint8_t ch, std::uint8_t attr) {
  f.cells[f.index(row, col)] = static_cast<std::uint16_t>(attr << 8 | ch);
}

// The reader's screen with the window's first line at `first`.
class Window {
 public:
  Window() {
    std::mt19937 rng(5);
    for (auto& line : lines_) {
      const std::size_t n = rng() % 9 == 0 ? 0 : 40 + rng() % 37;
      while (line.size() < n) line += rng() % 6 ? static_cast<char>('a' + rng() % 26) : ' ';
    }
  }
  Frame at(int first) const {
    Frame f;
    f.rows = kRows;
    f.cols = kCols;
    f.cells.assign(kRows * kCols, 0x0F20);
    for (int c = 0; c < kCols; ++c) {
      put(f, c, kTop - 1, 0xCD, 0x01);
      put(f, c, kBottom + 1, 0xCD, 0x01);
      put(f, c, 24, ' ', 0x1F);
    }
    for (int r = kTop; r <= kBottom; ++r) {
      put(f, 0, r, 0xBA, 0x01);
      const std::string& line = lines_[static_cast<std::size_t>(first + r - kTop) % kLines];
      for (std::size_t i = 0; i < line.size(); ++i) {
        put(f, 1 + static_cast<int>(i), r, static_cast<std::uint8_t>(line[i]), 0x0F);
      }
      const int thumb = kTop + 1 + first * (kBottom - kTop - 2) / kLines;
      put(f, 79, r, r == kTop ? 0x1E : r == kBottom ? 0x1F : r == thumb ? 0xB2 : 0xB0, r == thumb ? 0x0F : 0x01);
    }
    return f;
  }

 private:
  std::vector<std::string> lines_ = std::vector<std::string>(kLines);
};

void run(benchmark::State& state, int step, bool invalidate) {
  const Window window;
  std::vector<Frame> frames;
  for (int first = 0; first + 16 < kLines; first += step) frames.push_back(window.at(first));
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
