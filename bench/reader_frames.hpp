// Frames of a reader's screen for the frame writer benchmarks: a framed
// window of prose with a scroll bar, its first line anywhere in 400.
#pragma once
#include <random>
#include <string>
#include <vector>

#include "platform/terminal/frame_writer.hpp"

namespace bench {

class ReaderFrames {
 public:
  static constexpr int kRows = 25, kCols = 80, kTop = 7, kBottom = 22, kLines = 400;

  ReaderFrames() {
    std::mt19937 rng(5);
    for (auto& line : lines_) {
      const std::size_t n = rng() % 9 == 0 ? 0 : 40 + rng() % 37;
      while (line.size() < n) line += rng() % 6 ? static_cast<char>('a' + rng() % 26) : ' ';
    }
  }

  // The screen with the window's first line at `first`.
  pc::Frame at(int first) const {
    pc::Frame f;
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
      put(f, 79, r,
          r == kTop      ? 0x1E
          : r == kBottom ? 0x1F
          : r == thumb   ? 0xB2
                         : 0xB0,
          r == thumb ? 0x0F : 0x01);
    }
    return f;
  }

  // Every step-th screen from the top to the end.
  std::vector<pc::Frame> road(int step) const {
    std::vector<pc::Frame> frames;
    for (int first = 0; first + 16 < kLines; first += step) frames.push_back(at(first));
    return frames;
  }

  static void put(pc::Frame& f, int col, int row, std::uint8_t ch, std::uint8_t attr) {
    f.cells[f.index(row, col)] = static_cast<std::uint16_t>(attr << 8 | ch);
  }

 private:
  std::vector<std::string> lines_ = std::vector<std::string>(kLines);
};

}  // namespace bench
