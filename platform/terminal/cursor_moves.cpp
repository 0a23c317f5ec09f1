#include "platform/terminal/cursor_moves.hpp"

#include <cstdlib>
#include <vector>

namespace pc {
namespace {

std::string absolute(const Sequences& s, int row, int col) {
  if (row == 0 && col == 0 && s.home) return "\x1b[H";
  std::string out = "\x1b[";
  append_number(out, row + 1);
  if (col != 0) {
    out += ';';
    append_number(out, col + 1);
  }
  out += 'H';
  return out;
}

void keep_shorter(std::string& best, std::string candidate) {
  if (candidate.size() < best.size()) best = std::move(candidate);
}

// Ways to reach `to` on one axis; empty when there is none.
std::vector<std::string> vertical(const Sequences& s, int from, int to) {
  std::vector<std::string> ways;
  if (from == to) ways.emplace_back();
  if (from >= 0 && to > from) {
    if (s.lf) ways.emplace_back(static_cast<std::size_t>(to - from), '\n');
    if (s.cud) ways.push_back(csi_count(to - from, 'B'));
  }
  if (from >= 0 && to < from && s.cuu) ways.push_back(csi_count(from - to, 'A'));
  if (s.vpa && from != to) ways.push_back(csi_count(to + 1, 'd'));
  return ways;
}

std::vector<std::string> horizontal(const Sequences& s, int from, int to) {
  std::vector<std::string> ways;
  if (from == to) ways.emplace_back();
  if (from >= 0 && to > from && s.cuf) ways.push_back(csi_count(to - from, 'C'));
  if (from >= 0 && to < from) {
    if (s.bs) ways.emplace_back(static_cast<std::size_t>(from - to), '\b');
    if (s.cub) ways.push_back(csi_count(from - to, 'D'));
  }
  if (s.cr && from != to) {
    if (to == 0) {
      ways.emplace_back("\r");
    } else if (s.cuf) {
      ways.push_back("\r" + csi_count(to, 'C'));
    }
  }
  if (s.hpa && from != to) ways.push_back(csi_count(to + 1, 'G'));
  return ways;
}

}  // namespace

void append_number(std::string& out, int n) { out += std::to_string(n); }

std::string csi_count(int n, char final_byte) {
  std::string out = "\x1b[";
  if (n != 1) append_number(out, n);
  out += final_byte;
  return out;
}

std::string cheapest_move(const Sequences& s, Cursor from, int row, int col) {
  if (from.row == row && from.col == col) return {};
  std::string best = absolute(s, row, col);
  for (const std::string& v : vertical(s, from.row, row)) {
    for (const std::string& h : horizontal(s, from.col, col)) keep_shorter(best, v + h);
  }
  return best;
}

}  // namespace pc
