// The diffing frame writer.
#include "platform/terminal/frame_writer.hpp"

#include <algorithm>

#include "platform/pc/cp437.hpp"

namespace pc {
namespace {

using Cells = std::vector<std::uint16_t>;
using Term = FrameWriter::Term;

std::uint8_t attr_of(std::uint16_t cell) { return static_cast<std::uint8_t>(cell >> 8); }
std::uint8_t char_of(std::uint16_t cell) { return static_cast<std::uint8_t>(cell & 0xFF); }
std::uint16_t blank_of(std::uint8_t attr) { return static_cast<std::uint16_t>(attr << 8 | ' '); }

// The UTF-8 of each CP437 glyph, looked up once.
const std::array<std::string_view, 256>& glyphs() {
  static const std::array<std::string_view, 256> table = [] {
    std::array<std::string_view, 256> t{};
    for (int b = 0; b < 256; ++b) t[static_cast<std::size_t>(b)] = cp437_utf8(static_cast<std::uint8_t>(b));
    return t;
  }();
  return table;
}

std::string_view glyph_of(std::uint16_t cell) { return glyphs()[char_of(cell)]; }

// A cell the terminal is not known to show: unlike every wanted one.
std::uint16_t unknown_for(std::uint16_t wanted) { return static_cast<std::uint16_t>(~wanted); }

// Erasing the rest of a line is tried from at most this many places, each
// the start of a run of at least kShortestErase blanks (a shorter one is
// written as cheaply).
constexpr int kMostErases = 8;
constexpr int kShortestErase = 4;

// Paints rows: each changed cell by the cheapest of writing it, repeating
// it, erasing it, or erasing the rest of the line, with the cheapest moves.
class Painter {
 public:
  Painter(const Sequences& seq, const std::array<Look, 256>& pens, const std::array<bool, 256>& erase_ok,
          int cols)
      : seq_(seq), pens_(pens), erase_ok_(erase_ok), glyphs_(glyphs()), cols_(cols) {}

  // Row `row` from `shown` to `want` (both cols cells; shown is updated).
  void line(Term& t, std::string& out, int row, const std::uint16_t* want, std::uint16_t* shown) const;

 private:
  bool erasable(std::uint16_t cell) const { return char_of(cell) == ' ' && erase_ok_[attr_of(cell)]; }
  std::string_view glyph(std::uint16_t cell) const { return glyphs_[char_of(cell)]; }

  // Where the cursor is after writing the cells before column `end`.
  Cursor after_write(int row, int end) const {
    if (end < cols_) return {row, end};
    return {seq_.wrap_waits ? row : -1, -1};  // waiting to wrap: the column is not known
  }
  void move(Term& t, std::string& out, int row, int col) const {
    append_move(out, seq_, t.at, row, col, t.region.value_or(Region{}));
    t.at = {row, col};
  }
  void set_pen(Term& t, std::string& out, std::uint8_t attr) const {
    const Look& pen = pens_[attr];
    if (t.pen && *t.pen == pen) return;
    out += sgr(t.pen, pen, seq_.single_offs);
    t.pen = pen;
  }
  std::size_t move_cost(const Term& t, Cursor from, int row, int col) const {
    return move_bytes(seq_, from, row, col, t.region.value_or(Region{}));
  }

  void span(Term& t, std::string& out, int row, const std::uint16_t* want, std::uint16_t* shown, int from,
            int to) const;
  void rewrite_between(Term& t, std::string& out, int row, const std::uint16_t* want, int to) const;
  std::vector<int> erase_starts(const std::uint16_t* want, const std::uint16_t* shown) const;

  const Sequences& seq_;
  const std::array<Look, 256>& pens_;  // each attribute's look as an SGR state
  const std::array<bool, 256>& erase_ok_;
  const std::array<std::string_view, 256>& glyphs_;
  int cols_;
};

// The changed cells of columns from..to-1. At each change, the run of equal
// wanted cells up to its last change is written, repeated or erased, by
// what costs least with the move to the next change.
void Painter::span(Term& t, std::string& out, int row, const std::uint16_t* want, std::uint16_t* shown,
                   int from, int to) const {
  const auto next_change = [&](int c) {
    while (c < to && want[c] == shown[c]) ++c;
    return c;
  };
  for (int c = next_change(from); c < to;) {
    const std::uint16_t cell = want[c];
    int last = c;
    for (int i = c + 1; i < to && want[i] == cell; ++i) {
      if (shown[i] != cell) last = i;
    }
    const int cover = last - c + 1;
    const int after = next_change(last + 1);
    if (cover * static_cast<int>(glyph(cell).size()) <= 3) {  // no repeat or erase is shorter
      move(t, out, row, c);
      set_pen(t, out, attr_of(cell));
      for (int i = 0; i < cover; ++i) out += glyph(cell);
      t.at = after_write(row, c + cover);
      std::fill(shown + c, shown + last + 1, cell);
      if (after < to) rewrite_between(t, out, row, want, after);
      c = after;
      continue;
    }
    const auto with_next_move = [&](const std::string& bytes, Cursor end) {
      return bytes.size() + (after < to ? move_cost(t, end, row, after) : 0);
    };

    std::string how;
    for (int i = 0; i < cover; ++i) how += glyph(cell);
    Cursor end = after_write(row, c + cover);
    std::size_t cost = with_next_move(how, end);
    if (seq_.rep && cover > 2) {
      // A repeat that stops on the last column leaves some emulators
      // waiting to wrap there (libvterm): the last glyph is written instead.
      const bool short_of_edge = c + cover == cols_ - 1;
      std::string repeat = std::string(glyph(cell)) + csi_count(cover - 1 - short_of_edge, 'b');
      if (short_of_edge) repeat += glyph(cell);
      if (const std::size_t k = with_next_move(repeat, end); k < cost) {
        how = std::move(repeat);
        cost = k;
      }
    }
    if (seq_.ech && erasable(cell)) {
      std::string erase = csi_count(cover, 'X');
      if (const std::size_t k = with_next_move(erase, {row, c}); k < cost) {
        how = std::move(erase);
        end = {row, c};
      }
    }
    move(t, out, row, c);
    set_pen(t, out, attr_of(cell));
    out += how;
    t.at = end;
    std::fill(shown + c, shown + last + 1, cell);
    if (after < to) rewrite_between(t, out, row, want, after);
    c = after;
  }
}

// Unchanged cells up to column `to` written again when that is shorter than
// moving over them: only in the pen they already have.
void Painter::rewrite_between(Term& t, std::string& out, int row, const std::uint16_t* want, int to) const {
  if (t.at.row != row || t.at.col < 0 || t.at.col >= to || !t.pen) return;
  std::size_t bytes = 0;
  for (int c = t.at.col; c < to; ++c) {
    if (pens_[attr_of(want[c])] != *t.pen) return;
    bytes += glyph(want[c]).size();
  }
  if (bytes >= move_cost(t, t.at, row, to)) return;
  for (int c = t.at.col; c < to; ++c) out += glyph(want[c]);
  t.at.col = to;
}

// Columns where erasing the rest of the line may pay: the first change in
// each run of equal erasable wanted cells that has a change.
std::vector<int> Painter::erase_starts(const std::uint16_t* want, const std::uint16_t* shown) const {
  std::vector<int> starts;
  for (int c = 0; c < cols_;) {
    int end = c + 1;
    while (end < cols_ && want[end] == want[c]) ++end;
    if (end - c >= kShortestErase && erasable(want[c])) {
      for (int i = c; i < end; ++i) {
        if (shown[i] != want[i]) {
          starts.push_back(i);
          break;
        }
      }
    }
    c = end;
  }
  if (starts.size() > kMostErases) starts.erase(starts.begin(), starts.end() - kMostErases);
  return starts;
}

void Painter::line(Term& t, std::string& out, int row, const std::uint16_t* want,
                   std::uint16_t* shown) const {
  if (std::equal(want, want + cols_, shown)) return;
  Term best_term = t;
  std::string best;
  Cells best_row(shown, shown + cols_);
  span(best_term, best, row, want, best_row.data(), 0, cols_);
  if (seq_.el) {
    for (const int p : erase_starts(want, shown)) {
      Term term = t;
      std::string bytes;
      Cells cells(shown, shown + cols_);
      span(term, bytes, row, want, cells.data(), 0, p);
      move(term, bytes, row, p);
      set_pen(term, bytes, attr_of(want[p]));
      bytes += "\x1b[K";
      std::fill(cells.begin() + p, cells.end(), want[p]);
      span(term, bytes, row, want, cells.data(), p, cols_);
      if (bytes.size() < best.size()) {
        best = std::move(bytes);
        best_term = term;
        best_row = std::move(cells);
      }
    }
  }
  out += best;
  t = best_term;
  std::copy(best_row.begin(), best_row.end(), shown);
}

// What a cell is worth in bytes when a scroll puts it in place.
int worth(std::uint16_t cell) { return char_of(cell) == ' ' ? 0 : static_cast<int>(glyph_of(cell).size()); }

int matching_worth(const Cells& a, int row_a, const Cells& b, int row_b, int cols) {
  const auto* x = &a[static_cast<std::size_t>(row_a) * static_cast<std::size_t>(cols)];
  const auto* y = &b[static_cast<std::size_t>(row_b) * static_cast<std::size_t>(cols)];
  int n = 0;
  for (int c = 0; c < cols; ++c) n += x[c] == y[c] ? worth(x[c]) : 0;
  return n;
}

// A row's cells as one number, 0 for a row of one cell repeated (which
// matches too many rows to tell a move).
std::uint64_t row_hash(const Cells& cells, int row, int cols) {
  const auto* x = &cells[static_cast<std::size_t>(row) * static_cast<std::size_t>(cols)];
  std::uint64_t h = 1469598103934665603ull;
  bool varied = false;
  for (int c = 0; c < cols; ++c) {
    h = (h ^ x[c]) * 1099511628211ull;
    varied = varied || x[c] != x[0];
  }
  return varied ? h : 0;
}

// Rows top..bottom of the terminal moved by `by` rows (up when positive):
// row r now shows what row r + by showed.
struct RowShift {
  int top = 0, bottom = -1, by = 0;
};

// The shift of a band of rows that puts the most bytes in place beyond the
// rows in place, when that is worth the sequences. For each distance, the
// best band is the run of rows that match the shifted rows better than the
// rows in place, less the rows that the shift leaves blank and that matched.
RowShift best_row_shift(const Cells& shown, const Cells& next, int rows, int cols) {
  // Only distances by which some row moved whole are looked at.
  std::vector<std::uint64_t> was(static_cast<std::size_t>(rows)), is(static_cast<std::size_t>(rows));
  for (int r = 0; r < rows; ++r) {
    was[static_cast<std::size_t>(r)] = row_hash(shown, r, cols);
    is[static_cast<std::size_t>(r)] = row_hash(next, r, cols);
  }
  std::vector<bool> moved_by(2 * static_cast<std::size_t>(rows), false);
  for (int r = 0; r < rows; ++r) {
    if (is[static_cast<std::size_t>(r)] == 0 ||
        is[static_cast<std::size_t>(r)] == was[static_cast<std::size_t>(r)]) {
      continue;
    }
    for (int from = 0; from < rows; ++from) {
      if (from != r && was[static_cast<std::size_t>(from)] == is[static_cast<std::size_t>(r)]) {
        moved_by[static_cast<std::size_t>(from - r + rows)] = true;
      }
    }
  }
  const auto at = [](std::vector<int>& v, int i) -> int& { return v[static_cast<std::size_t>(i)]; };
  std::vector<int> in_place(static_cast<std::size_t>(rows)), before(static_cast<std::size_t>(rows) + 1, 0);
  for (int r = 0; r < rows; ++r) {
    at(in_place, r) = matching_worth(next, r, shown, r, cols);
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
      run += matching_worth(next, r, shown, r + by, cols) - at(in_place, r);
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
// and hidden ones a space.
std::vector<std::uint16_t> FrameWriter::canonical(const Frame& f) const {
  Cells out(f.cells.size());
  for (std::size_t i = 0; i < f.cells.size(); ++i) {
    const std::uint8_t attr = canon_[attr_of(f.cells[i])];
    std::uint8_t ch = char_of(f.cells[i]);
    if (ch == 0 || looks_[attr].hidden) ch = ' ';
    out[i] = static_cast<std::uint16_t>(attr << 8 | ch);
  }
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

void FrameWriter::paint(State& s, std::string& out, const std::vector<std::uint16_t>& want) const {
  const Painter painter(opt_.sequences, pens_, erase_ok_, cols_);
  for (int r = 0; r < rows_; ++r) {
    const std::size_t i = static_cast<std::size_t>(r) * static_cast<std::size_t>(cols_);
    painter.line(s.term, out, r, &want[i], &s.shown[i]);
  }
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
  Cells want = canonical(next);
  want.resize(
      static_cast<std::size_t>(std::max(next.rows, 0)) * static_cast<std::size_t>(std::max(next.cols, 0)),
      blank_of(0x07));
  const bool full = !valid_ || rows_ != next.rows || cols_ != next.cols || state_.shown.size() != want.size();
  rows_ = next.rows;
  cols_ = next.cols;
  std::string out;
  if (full) {
    State s;
    s.term.region = state_.term.region;
    out = repaint(s, want);
    state_ = std::move(s);
  } else if (state_.shown != want) {
    State best_state = state_;
    paint(best_state, out, want);
    const RowShift shift = best_row_shift(state_.shown, want, rows_, cols_);
    if (shift.bottom >= shift.top) {
      // The rows the move leaves blank: as the pen is, or in their commonest blank.
      std::array<int, 256> blanks{};
      const int n = shift.by > 0 ? shift.by : -shift.by;
      const int blank_from = shift.by > 0 ? shift.bottom - n + 1 : shift.top;
      for (std::size_t i = static_cast<std::size_t>(blank_from) * static_cast<std::size_t>(cols_);
           i < static_cast<std::size_t>(blank_from + n) * static_cast<std::size_t>(cols_); ++i) {
        if (char_of(want[i]) == ' ' && erase_ok_[attr_of(want[i])]) ++blanks[attr_of(want[i])];
      }
      std::vector<std::optional<std::uint8_t>> pens = {std::nullopt};
      const auto commonest = std::max_element(blanks.begin(), blanks.end());
      const auto attr = static_cast<std::uint8_t>(commonest - blanks.begin());
      if (*commonest > 0 && state_.term.pen != pens_[attr]) pens.push_back(attr);
      for (const auto& pen : pens) {
        State s = state_;
        std::optional<std::string> bytes = scrolled(s, want, shift.top, shift.bottom, shift.by, pen);
        if (bytes && bytes->size() < out.size()) {
          out = std::move(*bytes);
          best_state = std::move(s);
        }
      }
    }
    state_ = std::move(best_state);
  }
  show_cursor(out, next);
  valid_ = true;
  return out;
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
