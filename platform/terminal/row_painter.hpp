// One row of cells from what the terminal shows to what it should show, by
// the cheapest of writing each changed cell, repeating it, erasing it, or
// erasing the rest of the line, with the cheapest cursor moves between.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/cursor_moves.hpp"
#include "platform/terminal/looks.hpp"
#include "platform/terminal/sequences.hpp"

namespace pc {

// The terminal's pen, cursor and scroll region, as far as they are known.
struct TermState {
  std::optional<Look> pen;
  Cursor at;
  std::optional<Region> region;
};

// Paints the rows of one frame; keeps its working buffers from row to row.
class RowPainter {
 public:
  RowPainter(const Sequences& seq, const std::array<Look, 256>& pens, const std::array<bool, 256>& erase_ok,
             int cols);

  // Row `row` from `shown` to `want` (both cols cells; shown becomes want).
  void line(TermState& t, std::string& out, int row, const std::uint16_t* want, std::uint16_t* shown);

 private:
  // Where the plain way stood when it took on the change at `col`: the
  // bytes so far and the terminal then.
  struct Restart {
    int col;
    std::size_t bytes;
    TermState term;
  };

  bool erasable(std::uint16_t cell) const;
  std::string_view glyph(std::uint16_t cell) const { return glyphs_[cell & 0xFF]; }
  void append_glyph(std::string& out, std::uint16_t cell) const {
    const std::string_view g = glyph(cell);
    if (g.size() == 1) {
      out.push_back(g[0]);
    } else {
      out.append(g);
    }
  }
  Cursor after_write(int row, int end) const;
  void move(TermState& t, std::string& out, int row, int col) const;
  void set_pen(TermState& t, std::string& out, std::uint8_t attr) const;
  std::size_t move_cost(const TermState& t, Cursor from, int row, int col) const;

  void span(TermState& t, std::string& out, int row, const std::uint16_t* want, std::uint16_t* shown,
            int from, int to, std::vector<Restart>* restarts) const;
  int restart_due(const std::vector<Restart>* restarts, int to) const;
  int stretch(std::string& out, const std::uint16_t* want, std::uint16_t* shown, int col, int limit,
              int pen_of) const;
  void run(TermState& t, std::string& out, int row, std::uint16_t cell, int col, int cover, int after,
           int to) const;
  void rewrite_between(TermState& t, std::string& out, int row, const std::uint16_t* want, int to) const;
  void find_erase_starts(const std::uint16_t* want, const std::uint16_t* shown);
  void erased_from(std::size_t i, TermState& t, std::string& out, int row, const std::uint16_t* want);

  const Sequences& seq_;
  const std::array<Look, 256>& pens_;  // each attribute's look as an SGR state
  const std::array<bool, 256>& erase_ok_;
  const std::array<std::string_view, 256>& glyphs_;
  int cols_;

  // Working buffers of line().
  std::vector<std::uint16_t> was_, cells_;
  std::vector<int> erase_starts_;
  std::vector<Restart> restarts_;  // one for each erase start
  std::string plain_, best_, trial_;
};

}  // namespace pc
