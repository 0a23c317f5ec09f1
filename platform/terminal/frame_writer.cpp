// The diffing frame writer.
#include "platform/terminal/frame_writer.hpp"

#include <algorithm>

#include "platform/terminal/row_painter.hpp"
#include "platform/terminal/row_shift.hpp"

namespace pc {
namespace {

using Cells = std::vector<std::uint16_t>;
using Term = FrameWriter::Term;

std::uint8_t attr_of(std::uint16_t cell) { return static_cast<std::uint8_t>(cell >> 8); }
std::uint8_t char_of(std::uint16_t cell) { return static_cast<std::uint8_t>(cell & 0xFF); }
std::uint16_t blank_of(std::uint8_t attr) { return static_cast<std::uint16_t>(attr << 8 | ' '); }

// A cell the terminal is not known to show: unlike every wanted one.
std::uint16_t unknown_for(std::uint16_t wanted) { return static_cast<std::uint16_t>(~wanted); }

// The sequence that moves rows top..bottom by `by`, the scroll region
// being set to them, from the cursor at `at`; the cursor after it. Empty
// when the terminal has none.
struct ScrollOp {
  std::string bytes;
  Cursor at;
};

ScrollOp scroll_op(const Sequences& s, Cursor at, Region region, int top, int bottom, int by) {
  const int n = by > 0 ? by : -by;
  ScrollOp best{};
  const auto consider = [&best](std::string bytes, Cursor after) {
    if (best.bytes.empty() || bytes.size() < best.bytes.size()) best = {std::move(bytes), after};
  };
  const auto from_row = [&](int row, int col, std::string tail, Cursor after) {
    consider(cheapest_move(s, at, row, col, region) + tail, after);
  };
  const int col = at.col >= 0 ? at.col : 0;
  if (by > 0) {
    if (s.su) consider(csi_count(n, 'S'), at);
    if (s.dl) from_row(top, 0, csi_count(n, 'M'), {top, -1});
    if (s.ind) from_row(bottom, col, std::string(static_cast<std::size_t>(n), '\n'), {bottom, col});
  } else {
    if (s.sd) consider(csi_count(n, 'T'), at);
    if (s.il) from_row(top, 0, csi_count(n, 'L'), {top, -1});
    std::string reverse;
    for (int i = 0; i < n; ++i) reverse += "\x1bM";
    if (s.ri) from_row(top, col, std::move(reverse), {top, col});
  }
  return best;
}

// DECSTBM: the scroll region set (the whole screen for Region{}); the cursor
// goes home.
void append_region(std::string& out, Region region) {
  out += "\x1b[";
  if (region != Region{}) {
    append_number(out, region.top + 1);
    out += ';';
    append_number(out, region.bottom + 1);
  }
  out += 'r';
}

}  // namespace

FrameWriter::FrameWriter(Options options) : opt_(std::move(options)) {
  for (int a = 0; a < 256; ++a) {
    const auto attr = static_cast<std::uint8_t>(a);
    looks_[attr] = look_of(attr, opt_.colours);
    pens_[attr] = looks_[attr].pen();
    canon_[attr] = attr;
    for (int b = 0; b < a; ++b) {
      if (looks_[static_cast<std::size_t>(b)] == looks_[attr]) {
        canon_[attr] = static_cast<std::uint8_t>(b);
        break;
      }
    }
    glyph_mask_[attr] = looks_[canon_[attr]].hidden ? 0x00 : 0xFF;
    // Without bce an erase leaves the default colours: only the default pen
    // erases to a cell that shows what the pen says.
    const Look& l = looks_[attr];
    erase_ok_[attr] = !l.hidden && erase_keeps(l) && (opt_.sequences.bce || l.pen() == Look{});
  }
}

void FrameWriter::invalidate() {
  valid_ = false;
  state_.term = Term{};
  cursor_shown_ = -1;
}

// Cells as they show: attributes with the same look alike, the blank glyphs
// and hidden ones a space; rows x cols of them (blanks where the frame has
// too few). With `reuse`, rows unchanged since the last frame are taken
// from what the terminal shows (which that frame made it show).
std::vector<std::uint16_t> FrameWriter::canonical(const Frame& f, bool reuse) {
  const std::size_t size =
      static_cast<std::size_t>(std::max(f.rows, 0)) * static_cast<std::size_t>(std::max(f.cols, 0));
  const std::size_t mapped = std::min(size, f.cells.size());
  Cells out(size);
  std::fill(out.begin() + static_cast<std::ptrdiff_t>(mapped), out.end(), blank_of(0x07));
  const std::size_t cols = static_cast<std::size_t>(std::max(f.cols, 1));
  reuse = reuse && last_cells_.size() == f.cells.size() && state_.shown.size() == size;
  for (std::size_t row = 0; row < mapped; row += cols) {
    const std::size_t end = std::min(row + cols, mapped);
    if (reuse && std::equal(&f.cells[row], &f.cells[0] + end, &last_cells_[row])) {
      std::copy(&state_.shown[row], &state_.shown[0] + end, &out[row]);
      continue;
    }
    for (std::size_t i = row; i < end; ++i) {
      const std::uint8_t attr = attr_of(f.cells[i]);
      const std::uint8_t ch = char_of(f.cells[i]) & glyph_mask_[attr];
      out[i] = static_cast<std::uint16_t>(canon_[attr] << 8 | (ch == 0 ? ' ' : ch));
    }
  }
  last_cells_ = f.cells;
  return out;
}

// The attribute of the blank cells an erase leaves with this pen, if one.
std::optional<std::uint8_t> FrameWriter::erased_attr(const std::optional<Look>& pen) const {
  if (!pen) return std::nullopt;
  for (int a = 0; a < 256; ++a) {
    const auto attr = static_cast<std::uint8_t>(a);
    if (erase_ok_[attr] && canon_[attr] == attr && pens_[attr] == *pen) return attr;
  }
  return std::nullopt;
}

bool FrameWriter::paint(State& s, std::string& out, const std::vector<std::uint16_t>& want,
                        std::size_t most) const {
  RowPainter painter(opt_.sequences, pens_, erase_ok_, cols_);
  for (int r = 0; r < rows_; ++r) {
    const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_);
    painter.line(s.term, out, r, &want[i], &s.shown[i]);
    if (out.size() > most) return false;
  }
  return true;
}

// Clears the terminal in the commonest blank of the frame and paints the
// rest.
std::string FrameWriter::repaint(State& s, const std::vector<std::uint16_t>& want) const {
  std::array<int, 256> blanks{};
  for (const std::uint16_t cell : want) {
    if (char_of(cell) == ' ' && erase_ok_[attr_of(cell)]) ++blanks[attr_of(cell)];
  }
  const auto commonest = std::max_element(blanks.begin(), blanks.end());
  std::string out;
  if (*commonest > 0) {
    const auto attr = static_cast<std::uint8_t>(commonest - blanks.begin());
    s.term.pen = pens_[attr];
    s.shown.assign(want.size(), blank_of(attr));
  } else {
    s.term.pen = Look{};
    s.shown.resize(want.size());
    std::transform(want.begin(), want.end(), s.shown.begin(), unknown_for);
  }
  const bool region_set = s.term.region != Region{};
  if (region_set) append_region(out, Region{});  // the cursor goes home too
  s.term.region = Region{};
  out += sgr(std::nullopt, *s.term.pen, opt_.sequences.single_offs);
  out += region_set ? "\x1b[2J" : "\x1b[H\x1b[2J";
  s.term.at = {0, 0};
  paint(s, out, want);
  return out;
}

// Rows top..bottom moved by `by` inside a scroll region, the pen set first
// to `pen` (so that the rows left blank are blanks of it), then the rest
// painted. Nothing when the terminal cannot move them.
std::optional<std::string> FrameWriter::scrolled(State& s, const std::vector<std::uint16_t>& want, int top,
                                                 int bottom, int by, std::optional<std::uint8_t> pen) const {
  const Sequences& seq = opt_.sequences;
  const Region region = top == 0 && bottom == rows_ - 1 ? Region{} : Region{top, bottom};
  std::string out;
  if (pen) {
    out += sgr(s.term.pen, pens_[*pen], seq.single_offs);
    s.term.pen = pens_[*pen];
  }
  if (s.term.region != region) {
    if (!seq.csr) return std::nullopt;
    append_region(out, region);
    s.term.region = region;
    s.term.at = {0, 0};  // where setting a region leaves the cursor
  }
  const ScrollOp op = scroll_op(seq, s.term.at, region, top, bottom, by);
  if (op.bytes.empty()) return std::nullopt;
  out += op.bytes;
  s.term.at = op.at;
  // Where writing the last column wraps at once, the region's last row
  // would scroll: the region goes at once.
  if (!seq.wrap_waits && region != Region{}) {
    append_region(out, Region{});
    s.term.region = Region{};
    s.term.at = {0, 0};
  }

  const auto row_at = [&](int r) { return s.shown.begin() + static_cast<std::ptrdiff_t>(r) * cols_; };
  const int n = by > 0 ? by : -by;
  if (by > 0) {
    for (int r = top; r + n <= bottom; ++r) std::copy_n(row_at(r + n), cols_, row_at(r));
  } else {
    for (int r = bottom; r - n >= top; --r) std::copy_n(row_at(r - n), cols_, row_at(r));
  }
  const std::optional<std::uint8_t> blank = erased_attr(s.term.pen);
  const int blank_from = by > 0 ? bottom - n + 1 : top;
  for (int r = blank_from; r < blank_from + n; ++r) {
    for (int c = 0; c < cols_; ++c) {
      const std::size_t i =
          static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_) + static_cast<std::size_t>(c);
      s.shown[i] = blank ? blank_of(*blank) : unknown_for(want[i]);
    }
  }
  paint(s, out, want);
  return out;
}

std::string FrameWriter::update(const Frame& next) {
  const bool same_size = valid_ && rows_ == next.rows && cols_ == next.cols;
  const Cells want = canonical(next, same_size);
  const bool full = !same_size || state_.shown.size() != want.size();
  rows_ = next.rows;
  cols_ = next.cols;
  std::string out;
  if (full) {
    State s;
    s.term.region = state_.term.region;
    out = repaint(s, want);
    state_ = std::move(s);
    shown_hashes_.clear();
  } else if (state_.shown != want) {
    out = changes(want);
  }
  show_cursor(out, next);
  valid_ = true;
  return out;
}

// The pens to try for the rows a move leaves blank: as the pen is, or in
// their commonest blank.
std::vector<std::optional<std::uint8_t>> FrameWriter::blank_pens(const std::vector<std::uint16_t>& want,
                                                                 int top, int bottom, int by) const {
  std::array<int, 256> blanks{};
  const int n = by > 0 ? by : -by;
  const int blank_from = by > 0 ? bottom - n + 1 : top;
  for (std::size_t i = static_cast<std::size_t>(blank_from) * static_cast<std::size_t>(cols_);
       i < static_cast<std::size_t>(blank_from + n) * static_cast<std::size_t>(cols_); ++i) {
    if (char_of(want[i]) == ' ' && erase_ok_[attr_of(want[i])]) ++blanks[attr_of(want[i])];
  }
  std::vector<std::optional<std::uint8_t>> pens = {std::nullopt};
  const auto commonest = std::max_element(blanks.begin(), blanks.end());
  const auto attr = static_cast<std::uint8_t>(commonest - blanks.begin());
  if (*commonest > 0 && state_.term.pen != pens_[attr]) pens.push_back(attr);
  return pens;
}

// The shortest of painting the changes in place and moving a band of rows
// first (painting in place on a tie, the earlier pen among moves). The
// moves are weighed first: painting in place stops once it is longer.
std::string FrameWriter::changes(const std::vector<std::uint16_t>& want) {
  std::optional<std::string> moved;
  State moved_state;
  if (shown_hashes_.size() != static_cast<std::size_t>(rows_)) {
    shown_hashes_ = row_hashes(state_.shown, rows_, cols_);
  }
  std::vector<std::uint64_t> want_hashes = row_hashes(want, state_.shown, shown_hashes_, rows_, cols_);
  const RowShift shift = best_row_shift(state_.shown, shown_hashes_, want, want_hashes, rows_, cols_);
  if (shift.bottom >= shift.top) {
    for (const auto& pen : blank_pens(want, shift.top, shift.bottom, shift.by)) {
      State s = state_;
      std::optional<std::string> bytes = scrolled(s, want, shift.top, shift.bottom, shift.by, pen);
      if (bytes && (!moved || bytes->size() < moved->size())) {
        moved = std::move(bytes);
        moved_state = std::move(s);
      }
    }
  }
  shown_hashes_ = std::move(want_hashes);  // either way the terminal shows want
  State s = state_;
  std::string out;
  if (paint(s, out, want, moved ? moved->size() : std::string::npos)) {
    state_ = std::move(s);
    return out;
  }
  state_ = std::move(moved_state);
  return std::move(*moved);
}

void FrameWriter::show_cursor(std::string& out, const Frame& next) {
  const bool on = next.cursor_visible && next.cursor_row >= 0 && next.cursor_row < next.rows &&
                  next.cursor_col >= 0 && next.cursor_col < next.cols;
  if (on) {
    append_move(out, opt_.sequences, state_.term.at, next.cursor_row, next.cursor_col,
                state_.term.region.value_or(Region{}));
    state_.term.at = {next.cursor_row, next.cursor_col};
    if (cursor_shown_ != 1) out += opt_.show_cursor;
    cursor_shown_ = 1;
  } else {
    if (cursor_shown_ != 0) out += opt_.hide_cursor;
    cursor_shown_ = 0;
  }
}

std::string FrameWriter::notice(int rows, int cols, std::string_view text) {
  invalidate();
  std::string out = "\x1b[m\x1b[H\x1b[2J";
  out += opt_.hide_cursor;
  cursor_shown_ = 0;
  const int width = std::max(cols, 1);
  const std::string_view shown = text.substr(0, static_cast<std::size_t>(width));
  const int row = std::max(rows, 1) / 2;
  const int col = (width - static_cast<int>(shown.size())) / 2;
  out += cheapest_move(Sequences::bare(), Cursor{}, row, col);
  out += shown;  // plain ASCII: the notice is our own text
  return out;
}

}  // namespace pc
