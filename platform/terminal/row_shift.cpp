// The shift search: only distances by which some varied row moved whole
// are weighed, each by the bytes of the cells it puts in place.
#include "platform/terminal/row_shift.hpp"

#include <algorithm>
#include <array>
#include <cstring>

#include "platform/pc/cp437.hpp"

namespace pc {
namespace {

using Cells = std::vector<std::uint16_t>;

// What a cell is worth in bytes when a scroll puts it in place: its glyph's
// UTF-8, nothing for a blank.
const std::array<std::uint16_t, 256>& worth_by_char() {
  static const std::array<std::uint16_t, 256> table = [] {
    std::array<std::uint16_t, 256> t{};
    for (int b = 0; b < 256; ++b) {
      t[static_cast<std::size_t>(b)] =
          b == ' ' ? 0 : static_cast<std::uint16_t>(cp437_utf8(static_cast<std::uint8_t>(b)).size());
    }
    return t;
  }();
  return table;
}

// A row's cells as one number (never 0), 0 for a row of one cell
// repeated: four cells to a step.
std::uint64_t hash(const std::uint16_t* x, int cols) {
  if (std::all_of(x, x + cols, [&](std::uint16_t cell) { return cell == x[0]; })) return 0;
  std::uint64_t h = 1469598103934665603ull;
  int c = 0;
  for (; c + 4 <= cols; c += 4) {
    std::uint64_t four;
    std::memcpy(&four, x + c, sizeof four);
    h = (h ^ four) * 1099511628211ull;
  }
  for (; c < cols; ++c) h = (h ^ x[c]) * 1099511628211ull;
  return h | 1;
}

const std::uint16_t* row_of(const Cells& cells, int r, int cols) {
  return &cells[static_cast<std::size_t>(r) * static_cast<std::size_t>(cols)];
}

// The rows of two frames side by side, with their hashes, and each cell's
// worth in the next one once weighed.
class Rows {
 public:
  Rows(const Cells& shown, const std::vector<std::uint64_t>& was, const Cells& next,
       const std::vector<std::uint64_t>& is, int cols)
      : shown_(shown), next_(next), was_(was), is_(is), cols_(cols) {}

  // Row r of the next frame shows anew what row `from` shows now, and is
  // varied (a row of one cell repeated matches too many rows to tell a move).
  bool moved_from(int r, int from) const {
    const std::uint64_t h = is_[static_cast<std::size_t>(r)];
    return h != 0 && h == was_[static_cast<std::size_t>(from)] && same(next_row(r), shown_row(from));
  }
  bool in_place(int r) const {
    return is_[static_cast<std::size_t>(r)] == was_[static_cast<std::size_t>(r)] &&
           same(next_row(r), shown_row(r));
  }

  void weigh() {
    const auto& by_char = worth_by_char();
    worth_.resize(next_.size());
    for (std::size_t i = 0; i < next_.size(); ++i) worth_[i] = by_char[next_[i] & 0xFF];
  }

  // The bytes of the cells of next row r that shown row `from` has alike
  // (once weighed).
  int matching_worth(int r, int from) const {
    const std::uint16_t* x = next_row(r);
    const std::uint16_t* y = shown_row(from);
    const std::uint16_t* w = &worth_[offset(r)];
    // In blocks of a fixed size, which the compiler turns into vector code.
    constexpr int kBlock = 8;
    int n = 0, c = 0;
    for (; c + kBlock <= cols_; c += kBlock) {
      for (int k = 0; k < kBlock; ++k) n += (x[c + k] == y[c + k]) * w[c + k];
    }
    for (; c < cols_; ++c) n += (x[c] == y[c]) * w[c];
    return n;
  }

 private:
  std::size_t offset(int r) const { return static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_); }
  const std::uint16_t* shown_row(int r) const { return row_of(shown_, r, cols_); }
  const std::uint16_t* next_row(int r) const { return row_of(next_, r, cols_); }

  bool same(const std::uint16_t* x, const std::uint16_t* y) const { return std::equal(x, x + cols_, y); }

  const Cells& shown_;
  const Cells& next_;
  const std::vector<std::uint64_t>& was_;
  const std::vector<std::uint64_t>& is_;
  int cols_;
  std::vector<std::uint16_t> worth_;
};

}  // namespace

std::vector<std::uint64_t> row_hashes(const Cells& cells, int rows, int cols) {
  std::vector<std::uint64_t> out(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) out[static_cast<std::size_t>(r)] = hash(row_of(cells, r, cols), cols);
  return out;
}

std::vector<std::uint64_t> row_hashes(const Cells& cells, const Cells& before,
                                      const std::vector<std::uint64_t>& before_hashes, int rows, int cols) {
  std::vector<std::uint64_t> out(before_hashes);
  for (int r = 0; r < rows; ++r) {
    const std::uint16_t* row = row_of(cells, r, cols);
    if (!std::equal(row, row + cols, row_of(before, r, cols))) {
      out[static_cast<std::size_t>(r)] = hash(row, cols);
    }
  }
  return out;
}

// For each distance, the best band is the run of rows that match the
// shifted rows better than the rows in place, less the rows that the shift
// leaves blank and that matched.
RowShift best_row_shift(const Cells& shown, const std::vector<std::uint64_t>& was, const Cells& next,
                        const std::vector<std::uint64_t>& is, int rows, int cols) {
  Rows frames(shown, was, next, is, cols);
  std::vector<bool> moved_by(2 * static_cast<std::size_t>(rows), false);
  bool any = false;
  for (int r = 0; r < rows; ++r) {
    if (frames.in_place(r)) continue;
    for (int from = 0; from < rows; ++from) {
      if (from != r && frames.moved_from(r, from)) {
        moved_by[static_cast<std::size_t>(from - r + rows)] = true;
        any = true;
      }
    }
  }
  if (!any) return {};
  frames.weigh();
  const auto at = [](std::vector<int>& v, int i) -> int& { return v[static_cast<std::size_t>(i)]; };
  std::vector<int> in_place(static_cast<std::size_t>(rows)), before(static_cast<std::size_t>(rows) + 1, 0);
  for (int r = 0; r < rows; ++r) {
    at(in_place, r) = frames.matching_worth(r, r);
    at(before, r + 1) = at(before, r) + at(in_place, r);  // prefix sums
  }
  const auto matched_in = [&](int from, int to) { return at(before, to + 1) - at(before, from); };
  RowShift best;
  int best_gain = 12;  // about what the sequences cost
  for (int by = -(rows - 1); by <= rows - 1; ++by) {
    if (by == 0 || !moved_by[static_cast<std::size_t>(by + rows)]) continue;
    const int first = std::max(0, -by), last = std::min(rows - 1, rows - 1 - by);
    int run = 0, start = first;
    for (int r = first; r <= last; ++r) {
      if (run <= 0) {
        run = 0;
        start = r;
      }
      run += frames.matching_worth(r, r + by) - at(in_place, r);
      // Moving rows start..r leaves |by| rows blank beyond them.
      const int blank_from = by > 0 ? r + 1 : start + by;
      const int blank_to = by > 0 ? r + by : start - 1;
      const int gain = run - matched_in(blank_from, blank_to);
      if (gain > best_gain) {
        best_gain = gain;
        best = by > 0 ? RowShift{start, r + by, by} : RowShift{start + by, r, by};
      }
    }
  }
  return best;
}

}  // namespace pc
