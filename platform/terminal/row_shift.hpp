// The band of rows that a scroll moved between two frames, if moving it on
// the terminal pays: found by whole rows that reappear some rows away, and
// weighed by the bytes the move puts in place.
#pragma once
#include <cstdint>
#include <vector>

namespace pc {

// Rows top..bottom of the terminal moved by `by` rows (up when positive):
// row r now shows what row r + by showed. None when bottom < top.
struct RowShift {
  int top = 0, bottom = -1, by = 0;
};

// The hash of each row of a frame (cells as the frame writer compares
// them, rows x cols): 0 for a row of one cell repeated, which matches too
// many rows to tell a move. Given the hashes of `before`, those of its rows
// that `cells` has alike are taken over.
std::vector<std::uint64_t> row_hashes(const std::vector<std::uint16_t>& cells, int rows, int cols);
std::vector<std::uint64_t> row_hashes(const std::vector<std::uint16_t>& cells,
                                      const std::vector<std::uint16_t>& before,
                                      const std::vector<std::uint64_t>& before_hashes, int rows, int cols);

// The shift of a band of rows that puts the most bytes in place beyond the
// rows in place, when that is worth the sequences; was and is: the row
// hashes of shown and next.
RowShift best_row_shift(const std::vector<std::uint16_t>& shown, const std::vector<std::uint64_t>& was,
                        const std::vector<std::uint16_t>& next, const std::vector<std::uint64_t>& is,
                        int rows, int cols);

}  // namespace pc
