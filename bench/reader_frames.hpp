// Frames of a reader's screen for the frame writer benchmarks: a framed
// window of prose with a scroll bar, its first line anywhere in 400; and
// the message screen of short messages one after another (Enter), a header
// box above the window.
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
    std::mt19937 words(7);
    for (auto& line : prose_) {
      const std::size_t n = 58 + words() % 18;
      while (line.size() < n) {
        line += ' ';
        for (std::size_t k = 1 + words() % 8; k > 0; --k) line += static_cast<char>('a' + words() % 26);
      }
      line = line.substr(1, n);
    }
  }

  // The screen with the window's first line at `first`.
  pc::Frame at(int first) const {
    return window(first, [&](int i) -> const std::string& {
      return lines_[static_cast<std::size_t>(first + i) % kLines];
    });
  }

  // Every step-th screen from the top to the end.
  std::vector<pc::Frame> road(int step) const {
    std::vector<pc::Frame> frames;
    for (int first = 0; first + 16 < kLines; first += step) frames.push_back(at(first));
    return frames;
  }

  // Message n of a sub of kMessages: its number, title and sender in the
  // header box, a blank line and seven lines of prose in the window.
  pc::Frame message(int n) const {
    static const std::string blank;
    pc::Frame f = window(0, [&](int i) -> const std::string& {
      return i >= 1 && i <= 7 ? prose_[static_cast<std::size_t>(7 * n + i) % kLines] : blank;
    });
    for (int c = 0; c < kCols; ++c) {
      put(f, c, 0, 0xCD, 0x01);
      put(f, c, 5, 0xCD, 0x01);
    }
    for (int r = 1; r <= 4; ++r) {
      put(f, 0, r, 0xBA, 0x01);
      put(f, kCols - 1, r, 0xBA, 0x01);
    }
    text(f, 0, 2, " MAIN MENU ", 0x1F);
    text(f, 0, 23, "Quillpak v3.0 (C)1991 Quillpak Team", 0x1F);
    text(f, 1, 2, "Sub Name: Area 01", 0x02);
    text(f, 2, 2,
         std::to_string(n) + "/" + std::to_string(kMessages) + ": Msg " + std::to_string(n) + " in area 1",
         0x03);
    text(f, 3, 2, "Name : Caller " + std::to_string(n * 31 % 997), 0x04);
    text(f, 4, 2, "Date : 12/31/91 09:00", 0x05);
    text(f, 5, 2, " Press H For HELP ", 0x04);
    return f;
  }

  // Messages from..to, one screen each.
  std::vector<pc::Frame> messages(int from, int to) const {
    std::vector<pc::Frame> frames;
    for (int n = from; n <= to; ++n) frames.push_back(message(n));
    return frames;
  }

  static void put(pc::Frame& f, int col, int row, std::uint8_t ch, std::uint8_t attr) {
    f.cells[f.index(row, col)] = static_cast<std::uint16_t>(attr << 8 | ch);
  }

  static constexpr int kMessages = 50;

 private:
  static void text(pc::Frame& f, int row, int col, const std::string& s, std::uint8_t attr) {
    for (std::size_t i = 0; i < s.size(); ++i)
      put(f, col + static_cast<int>(i), row, static_cast<std::uint8_t>(s[i]), attr);
  }

  // The framed window showing line(0) .. line(15), the scroll bar's thumb
  // for `first` of kLines.
  template <class Line>
  pc::Frame window(int first, const Line& line_at) const {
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
      const std::string& line = line_at(r - kTop);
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

  std::vector<std::string> lines_ = std::vector<std::string>(kLines);
  std::vector<std::string> prose_ = std::vector<std::string>(kLines);  // lines of 58 to 75 characters
};

}  // namespace bench
