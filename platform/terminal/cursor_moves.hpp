// The cheapest bytes that take a terminal's cursor from where it is to a
// cell, among the forms the terminal has: absolute (CSI r;c H, home), a row
// or a column alone (VPA, HPA), relative (CSI n A/B/C/D, LF, BS) and CR.
// Relative moves down stop at the scroll region's last row (and LF there
// scrolls it), moves up at its first: none is used across them.
#pragma once
#include <string>

#include "platform/terminal/sequences.hpp"

namespace pc {

// Where the terminal's cursor is, 0-based; -1 for what is not known (after
// the last column the column is not: the cursor waits to wrap).
struct Cursor {
  int row = -1, col = -1;
  bool operator==(const Cursor&) const = default;
};

// Rows top..bottom scroll (0-based); bottom -1: no region, the whole screen.
struct Region {
  int top = 0, bottom = -1;
  bool operator==(const Region&) const = default;
};

std::string cheapest_move(const Sequences& s, Cursor from, int row, int col, Region region = {});

// The same appended to out, and its length alone.
void append_move(std::string& out, const Sequences& s, Cursor from, int row, int col, Region region = {});
std::size_t move_bytes(const Sequences& s, Cursor from, int row, int col, Region region = {});

// The decimal digits of n, appended.
void append_number(std::string& out, int n);

// CSI n <final_byte>, the count left out when it is 1; the same appended to
// out, and its length alone.
std::string csi_count(int n, char final_byte);
void append_csi(std::string& out, int n, char final_byte);
std::size_t csi_bytes(int n);

}  // namespace pc
