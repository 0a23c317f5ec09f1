// The diffing frame writer.
#include "platform/terminal/frame_writer.hpp"

#include <algorithm>

#include "platform/pc/cp437.hpp"

namespace pc {
namespace {

// PC colour order (blue, green, cyan, red, ...) to ANSI order (red, green,
// yellow, blue, ...).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Perceived brightness of a PC colour 0-15.
int luminance(int colour) {
  const int boost = (colour & 8) ? 1 : 0;
  const int b = ((colour & 1) ? 2 : 0) + boost;
  const int g = ((colour & 2) ? 2 : 0) + boost;
  const int r = ((colour & 4) ? 2 : 0) + boost;
  return r * 30 + g * 59 + b * 11;
}

Look mono_look(int fg, int bg, bool blink) {
  Look l;
  l.blink = blink;
  if ((fg & 7) == bg) {  // foreground on its own background: nothing to see
    l.hidden = true;
    l.reverse = bg != 0;
    return l;
  }
  l.reverse = luminance(bg) > luminance(fg);
  l.bold = (fg & 8) != 0;
  l.underline = (fg & 7) == 1 && bg == 0;  // the monochrome adapter's underline
  return l;
}

void append_number(std::string& out, int n) { out += std::to_string(n); }

// Rows top..bottom of the terminal moved by `by` rows (up when positive):
// row r now shows what row r + by showed.
struct RowShift {
  int top = 0, bottom = -1, by = 0;
};

int matching_cells(const Frame& a, int row_a, const Frame& b, int row_b) {
  const auto* x = &a.cells[a.index(row_a, 0)];
  const auto* y = &b.cells[b.index(row_b, 0)];
  int n = 0;
  for (int c = 0; c < a.cols; ++c) n += x[c] == y[c];
  return n;
}

// The shift of a band of rows that saves the most cells over writing them,
// when it saves more than a row's worth (the sequences cost a few bytes).
// For each distance, the best band is the run of rows whose cells match
// the shifted rows better than the rows in place, less the rows that the
// shift leaves blank and that matched before.
RowShift best_row_shift(const Frame& shown, const Frame& next) {
  const int rows = next.rows;
  const auto at = [](std::vector<int>& v, int i) -> int& { return v[static_cast<std::size_t>(i)]; };
  std::vector<int> in_place(static_cast<std::size_t>(rows)), before(static_cast<std::size_t>(rows) + 1, 0);
  for (int r = 0; r < rows; ++r) {
    at(in_place, r) = matching_cells(next, r, shown, r);
    at(before, r + 1) = at(before, r) + at(in_place, r);  // prefix sums
  }
  const auto matched_in = [&](int from, int to) { return at(before, to + 1) - at(before, from); };
  RowShift best;
  int best_gain = next.cols;
  for (int by = -(rows - 1); by <= rows - 1; ++by) {
    if (by == 0) continue;
    const int first = std::max(0, -by), last = std::min(rows - 1, rows - 1 - by);
    int run = 0, start = first;
    for (int r = first; r <= last; ++r) {
      if (run <= 0) {
        run = 0;
        start = r;
      }
      run += matching_cells(next, r, shown, r + by) - at(in_place, r);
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


}  // namespace

Look look_of(std::uint8_t attr, ColourMode mode) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  const bool blink = (attr & 0x80) != 0;
  if (mode == ColourMode::Mono) return mono_look(fg, bg, blink);
  Look l;
  l.blink = blink;
  l.bg = 40 + kAnsi[bg];
  if (fg < 8) {
    l.fg = 30 + kAnsi[fg];
  } else if (mode == ColourMode::Colours16) {
    l.fg = 90 + kAnsi[fg & 7];
  } else {
    l.fg = 30 + kAnsi[fg & 7];
    l.bold = true;
  }
  return l;
}

void FrameWriter::invalidate() {
  valid_ = false;
  look_known_ = false;
  row_ = col_ = -1;
  cursor_shown_ = -1;
}

void FrameWriter::move_to(std::string& out, int row, int col) {
  if (row == row_ && col == col_) return;
  if (row == row_ && col_ >= 0 && col > col_) {
    out += "\x1b[";
    if (col - col_ > 1) append_number(out, col - col_);
    out += 'C';
  } else {
    out += "\x1b[";
    if (row != 0 || col != 0) {
      append_number(out, row + 1);
      out += ';';
      append_number(out, col + 1);
    }
    out += 'H';
  }
  row_ = row;
  col_ = col;
}

void FrameWriter::set_look(std::string& out, const Look& look) {
  if (look_known_ && look == look_) return;
  // Attributes that must go off need a reset; otherwise only what changed.
  const bool reset = !look_known_ || (look_.bold && !look.bold) || (look_.blink && !look.blink) ||
                     (look_.reverse && !look.reverse) || (look_.underline && !look.underline) ||
                     (look_.fg != 0 && look.fg == 0) || (look_.bg != 0 && look.bg == 0);
  const Look from = reset ? Look{} : look_;
  std::string params;
  const auto add = [&params](int n) {
    if (!params.empty()) params += ';';
    params += std::to_string(n);
  };
  if (reset) add(0);
  if (look.bold && !from.bold) add(1);
  if (look.underline && !from.underline) add(4);
  if (look.blink && !from.blink) add(5);
  if (look.reverse && !from.reverse) add(7);
  if (look.fg != from.fg) add(look.fg);
  if (look.bg != from.bg) add(look.bg);
  out += "\x1b[";
  out += params;
  out += 'm';
  look_ = look;
  look_known_ = true;
}

// Moves a band of rows inside a scroll region (delete or insert lines at
// its top) and keeps shown_ in step; the rows left blank are marked so that
// every cell of them is sent.
void FrameWriter::scroll_rows(std::string& out, const Frame& next) {
  if (shown_.cells == next.cells) return;
  const RowShift s = best_row_shift(shown_, next);
  if (s.bottom < s.top) return;
  const int n = s.by > 0 ? s.by : -s.by;
  out += "\x1b[";
  append_number(out, s.top + 1);
  out += ';';
  append_number(out, s.bottom + 1);
  out += 'r';
  row_ = col_ = -1;
  move_to(out, s.top, 0);
  out += "\x1b[";
  append_number(out, n);
  out += s.by > 0 ? 'M' : 'L';
  out += "\x1b[r";  // the whole screen again; the cursor goes home
  row_ = col_ = -1;

  const auto row_of = [&](Frame& f, int r) { return f.cells.begin() + static_cast<std::ptrdiff_t>(r) * f.cols; };
  if (s.by > 0) {
    for (int r = s.top; r + n <= s.bottom; ++r) std::copy_n(row_of(shown_, r + n), shown_.cols, row_of(shown_, r));
  } else {
    for (int r = s.bottom; r - n >= s.top; --r) std::copy_n(row_of(shown_, r - n), shown_.cols, row_of(shown_, r));
  }
  const int blank_from = s.by > 0 ? s.bottom - n + 1 : s.top;
  for (int r = blank_from; r < blank_from + n; ++r) {
    for (int c = 0; c < next.cols; ++c) {
      const std::size_t i = next.index(r, c);
      shown_.cells[i] = static_cast<std::uint16_t>(~next.cells[i]);  // unlike what comes
    }
  }
}

std::string FrameWriter::update(const Frame& next) {
  std::string out;
  const bool full = !valid_ || shown_.rows != next.rows || shown_.cols != next.cols ||
                    shown_.cells.size() != next.cells.size();
  if (full) {
    out += "\x1b[0m\x1b[H\x1b[2J";
    look_known_ = true;
    look_ = Look{};
    row_ = col_ = 0;
  } else {
    scroll_rows(out, next);
  }
  for (int r = 0; r < next.rows; ++r) {
    for (int c = 0; c < next.cols; ++c) {
      const std::size_t i = next.index(r, c);
      const std::uint16_t cell = next.cells[i];
      if (!full && shown_.cells[i] == cell) continue;
      move_to(out, r, c);
      const Look look = look_of(static_cast<std::uint8_t>(cell >> 8), opt_.colours);
      set_look(out, look);
      out += look.hidden ? std::string_view(" ") : cp437_utf8(static_cast<std::uint8_t>(cell & 0xFF));
      // After the last column the terminal's cursor waits to wrap: unknown.
      if (++col_ >= next.cols) row_ = col_ = -1;
    }
  }
  const bool cursor_on = next.cursor_visible && next.cursor_row >= 0 && next.cursor_row < next.rows &&
                         next.cursor_col >= 0 && next.cursor_col < next.cols;
  if (cursor_on) {
    move_to(out, next.cursor_row, next.cursor_col);
    if (cursor_shown_ != 1) out += opt_.show_cursor;
    cursor_shown_ = 1;
  } else {
    if (cursor_shown_ != 0) out += opt_.hide_cursor;
    cursor_shown_ = 0;
  }
  shown_ = next;
  valid_ = true;
  return out;
}

std::string FrameWriter::notice(int rows, int cols, std::string_view text) {
  invalidate();
  std::string out = "\x1b[0m\x1b[H\x1b[2J";
  out += opt_.hide_cursor;
  cursor_shown_ = 0;
  const int width = std::max(cols, 1);
  const std::string_view shown = text.substr(0, static_cast<std::size_t>(width));
  const int row = std::max(rows, 1) / 2;
  const int col = (width - static_cast<int>(shown.size())) / 2;
  move_to(out, row, col);
  out += shown;  // plain ASCII: the notice is our own text
  row_ = col_ = -1;
  look_known_ = true;
  look_ = Look{};
  return out;
}

}  // namespace pc
