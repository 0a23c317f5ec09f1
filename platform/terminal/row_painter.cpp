// Painting one row: the plain way first (each change written, repeated or
// erased), then erasing the rest of the line from each place where that may
// pay; the shortest bytes win.
#include "platform/terminal/row_painter.hpp"

#include <algorithm>
#include <utility>

#include "platform/pc/cp437.hpp"

namespace pc {
namespace {

std::uint8_t attr_of(std::uint16_t cell) { return static_cast<std::uint8_t>(cell >> 8); }
std::uint8_t char_of(std::uint16_t cell) { return static_cast<std::uint8_t>(cell & 0xFF); }

// Erasing the rest of the line is tried from at most this many places, each
// the start of a run of at least kShortestErase blanks (a shorter one is
// written as cheaply).
constexpr int kMostErases = 8;
constexpr int kShortestErase = 4;

// No move to the right along a row is shorter (CSI C, CSI n G).
constexpr std::size_t kShortestMoveRight = 3;

// The first column from `from` on (before `to`) where want and shown differ;
// `to` when none does.
int next_change(const std::uint16_t* want, const std::uint16_t* shown, int from, int to) {
  while (from < to && want[from] == shown[from]) ++from;
  return from;
}

// The UTF-8 of each CP437 glyph, looked up once.
const std::array<std::string_view, 256>& glyphs() {
  static const std::array<std::string_view, 256> table = [] {
    std::array<std::string_view, 256> t{};
    for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = cp437_utf8(static_cast<std::uint8_t>(b));
    return t;
  }();
  return table;
}

}  // namespace

RowPainter::RowPainter(const Sequences& seq, const std::array<Look, 256>& pens,
                       const std::array<bool, 256>& erase_ok, int cols)
    : seq_(seq), pens_(pens), erase_ok_(erase_ok), glyphs_(glyphs()), cols_(cols) {}

bool RowPainter::erasable(std::uint16_t cell) const {
  return char_of(cell) == ' ' && erase_ok_[attr_of(cell)];
}

// Where the cursor is after writing the cells before column `end`.
Cursor RowPainter::after_write(int row, int end) const {
  if (end < cols_) return {row, end};
  return {seq_.wrap_waits ? row : -1, -1};  // waiting to wrap: the column is not known
}

void RowPainter::move(TermState& t, std::string& out, int row, int col) const {
  if (t.at.row == row && t.at.col == col) return;
  append_move(out, seq_, t.at, row, col, t.region.value_or(Region{}));
  t.at = {row, col};
}

void RowPainter::set_pen(TermState& t, std::string& out, std::uint8_t attr) const {
  const Look& pen = pens_[attr];
  if (t.pen && *t.pen == pen) return;
  out += sgr(t.pen, pen, seq_.single_offs);
  t.pen = pen;
}

std::size_t RowPainter::move_cost(const TermState& t, Cursor from, int row, int col) const {
  return move_bytes(seq_, from, row, col, t.region.value_or(Region{}));
}

// The changed cells of columns from..to-1. At each change, the run of equal
// wanted cells up to its last change is written, repeated or erased, by
// what costs least with the move to the next change. With `restarts`, where
// the erase starts would part from it is kept.
void RowPainter::span(TermState& t, std::string& out, int row, const std::uint16_t* want,
                      std::uint16_t* shown, int from, int to, std::vector<Restart>* restarts) const {
  int pen_of = -1;  // the attribute whose look the pen was last set to here
  for (int c = next_change(want, shown, from, to); c < to;) {
    if (t.at.row == row && t.at.col == c) {
      c = stretch(out, want, shown, c, restart_due(restarts, to), pen_of);
      t.at.col = c;
    }
    const std::uint16_t cell = want[c];
    int end = c + 1, last = c;
    for (; end < to && want[end] == cell; ++end) {
      if (shown[end] != cell) last = end;
    }
    const int after = next_change(want, shown, last + 1, to);
    // An erase from p takes the same choices for every change whose next
    // change is before p (its run ends before that): it parts here.
    while (restarts && restarts->size() < erase_starts_.size() && after >= erase_starts_[restarts->size()]) {
      restarts->push_back({c, out.size(), t});
    }
    if (last == c) {  // one cell: nothing is shorter than its glyph
      move(t, out, row, c);
      if (attr_of(cell) != pen_of) set_pen(t, out, attr_of(cell));
      append_glyph(out, cell);
      t.at = after_write(row, c + 1);
      shown[c] = cell;
    } else {
      run(t, out, row, cell, c, last - c + 1, after, to);
      std::fill(shown + c, shown + last + 1, cell);
    }
    pen_of = attr_of(cell);
    // Cells the cursor would move over to the next change.
    if (after < to && t.at.row == row && t.at.col >= 0 && t.at.col < after)
      rewrite_between(t, out, row, want, after);
    c = after;
  }
}

// Where the next restart is due: no stretch goes up to it.
int RowPainter::restart_due(const std::vector<Restart>* restarts, int to) const {
  if (!restarts || restarts->size() == erase_starts_.size()) return to;
  return std::min(to, erase_starts_[restarts->size()]);
}

// From the change at col, with the cursor there: the changed cells in the
// pen `pen_of`, each unlike the next and followed by a change before
// `limit`, are each written as one glyph, as span's steps would write
// them, in one go. The column after them.
int RowPainter::stretch(std::string& out, const std::uint16_t* want, std::uint16_t* shown, int col, int limit,
                        int pen_of) const {
  while (col + 1 < limit && attr_of(want[col]) == pen_of && want[col + 1] != want[col] &&
         want[col + 1] != shown[col + 1]) {
    append_glyph(out, want[col]);
    shown[col] = want[col];
    ++col;
  }
  return col;
}

// `cover` cells from `col` on, all `cell`: written, repeated or erased,
// whichever costs least with the move to `after` (none when it is `to`).
void RowPainter::run(TermState& t, std::string& out, int row, std::uint16_t cell, int col, int cover,
                     int after, int to) const {
  enum class How { Write, Repeat, Erase };
  const std::string_view g = glyph(cell);
  const std::size_t written = static_cast<std::size_t>(cover) * g.size();
  // A repeat that stops on the last column leaves some emulators waiting
  // to wrap there (libvterm): the last glyph is written instead.
  const bool short_of_edge = col + cover == cols_ - 1;
  const Cursor end = after_write(row, col + cover);
  How how = How::Write;
  if (written > 3) {  // else no repeat or erase is shorter
    const auto with_next_move = [&](std::size_t bytes, Cursor at) {
      return bytes + (after < to ? move_cost(t, at, row, after) : 0);
    };
    std::size_t cost = with_next_move(written, end);
    if (seq_.rep && cover > 2) {
      const std::size_t repeat = g.size() * (short_of_edge ? 2 : 1) + csi_bytes(cover - 1 - short_of_edge);
      if (const std::size_t k = with_next_move(repeat, end); k < cost) {
        how = How::Repeat;
        cost = k;
      }
    }
    if (seq_.ech && erasable(cell) && with_next_move(csi_bytes(cover), {row, col}) < cost) how = How::Erase;
  }
  move(t, out, row, col);
  set_pen(t, out, attr_of(cell));
  switch (how) {
    case How::Write:
      for (int i = 0; i < cover; ++i) out += g;
      t.at = end;
      break;
    case How::Repeat:
      out += g;
      append_csi(out, cover - 1 - short_of_edge, 'b');
      if (short_of_edge) out += g;
      t.at = end;
      break;
    case How::Erase:
      append_csi(out, cover, 'X');
      t.at = {row, col};
      break;
  }
}

// Unchanged cells from the cursor on its row up to column `to` written
// again when that is shorter than moving over them: only in the pen they
// already have.
void RowPainter::rewrite_between(TermState& t, std::string& out, int row, const std::uint16_t* want,
                                 int to) const {
  if (!t.pen) return;
  std::size_t bytes = 0;
  for (int c = t.at.col; c < to; ++c) {
    if (pens_[attr_of(want[c])] != *t.pen) return;
    bytes += glyph(want[c]).size();
  }
  if (bytes >= kShortestMoveRight && bytes >= move_cost(t, t.at, row, to)) return;
  for (int c = t.at.col; c < to; ++c) append_glyph(out, want[c]);
  t.at.col = to;
}

// Columns where erasing the rest of the line may pay: the first change in
// each run of equal erasable wanted cells that has a change; the last
// kMostErases of them.
void RowPainter::find_erase_starts(const std::uint16_t* want, const std::uint16_t* shown) {
  erase_starts_.clear();
  for (int c = 0; c < cols_;) {
    if (!erasable(want[c])) {  // nor is the rest of its run
      ++c;
      continue;
    }
    int end = c + 1;
    while (end < cols_ && want[end] == want[c]) ++end;
    if (end - c >= kShortestErase) {
      for (int i = c; i < end; ++i) {
        if (shown[i] != want[i]) {
          erase_starts_.push_back(i);
          break;
        }
      }
    }
    c = end;
  }
  if (erase_starts_.size() > kMostErases) {
    erase_starts_.erase(erase_starts_.begin(), erase_starts_.end() - kMostErases);
  }
}

// The row painted with the rest of the line erased from the i-th erase
// start p, into out and t: the plain way's bytes up to where the erase
// parts from it, then the rest painted anew.
void RowPainter::erased_from(std::size_t i, TermState& t, std::string& out, int row,
                             const std::uint16_t* want) {
  const int p = erase_starts_[i];
  const Restart& from = restarts_[i];
  out.assign(plain_, 0, from.bytes);
  t = from.term;
  cells_.assign(was_.begin(), was_.end());
  span(t, out, row, want, cells_.data(), from.col, p, nullptr);
  move(t, out, row, p);
  set_pen(t, out, attr_of(want[p]));
  out += "\x1b[K";
  std::fill(cells_.begin() + p, cells_.end(), want[p]);
  span(t, out, row, want, cells_.data(), p, cols_, nullptr);
}

void RowPainter::line(TermState& t, std::string& out, int row, const std::uint16_t* want,
                      std::uint16_t* shown) {
  if (std::equal(want, want + cols_, shown)) return;
  erase_starts_.clear();
  if (seq_.el) find_erase_starts(want, shown);
  if (erase_starts_.empty()) {
    span(t, out, row, want, shown, 0, cols_, nullptr);
    return;
  }
  was_.assign(shown, shown + cols_);
  plain_.clear();
  restarts_.clear();
  span(t, plain_, row, want, shown, 0, cols_, &restarts_);
  const std::string* best = &plain_;
  TermState best_term = t;
  for (std::size_t i = 0; i < erase_starts_.size(); ++i) {
    TermState term;
    erased_from(i, term, trial_, row, want);
    if (trial_.size() < best->size()) {
      std::swap(best_, trial_);
      best = &best_;
      best_term = term;
    }
  }
  out += *best;
  t = best_term;
  std::copy(want, want + cols_, shown);
}

}  // namespace pc
