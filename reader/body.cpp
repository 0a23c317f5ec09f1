// Body rendering: into the message window or to the console.
#include "reader/body.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <string_view>

#include "platform/pc/console.hpp"
#include "reader/escapes.hpp"
#include "reader/format/body_cursor.hpp"
#include "reader/format/body_markup.hpp"
#include "reader/long_step.hpp"
#include "reader/reader_state.hpp"
#include "wnlib/wnlib.hpp"

using namespace markup;

namespace {

// The bytes of the message window, handed to the library in runs: one call
// for a run writes what one call per byte wrote, for a fraction of the
// work. A window that does not exist gets one call per byte, so that the
// library reports each of them as before.
class WindowText {
 public:
  explicit WindowText(int window) : window_(window), runs_(wn_validtile(window, 0)) {}
  ~WindowText() { flush(); }
  WindowText(const WindowText&) = delete;
  WindowText& operator=(const WindowText&) = delete;

  void put(std::uint8_t c) {
    if (!runs_) {
      vs_printf(window_, 0, 15, 0, "%c", c);
      return;
    }
    *fill_++ = static_cast<char>(c);
    if (fill_ == run_ + kRun) flush();
  }

  // The bytes from p to end: what put() of each of them does.
  void put(const std::uint8_t* p, const std::uint8_t* end) {
    if (!runs_) {
      for (; p != end; ++p) put(*p);
      return;
    }
    while (p != end) {
      const std::size_t k = std::min(static_cast<std::size_t>(end - p), static_cast<std::size_t>(run_ + kRun - fill_));
      std::memcpy(fill_, p, k);
      fill_ += k;
      p += k;
      if (fill_ == run_ + kRun) flush();
    }
  }

  void flush() {
    if (fill_ == run_) return;
    vs_printf(window_, 0, 15, 0, "%.*s", static_cast<int>(fill_ - run_), run_);
    fill_ = run_;
  }

 private:
  static constexpr std::size_t kRun = 512;  // the library formats at most 999 bytes
  int window_;
  bool runs_;
  char run_[kRun];
  char* fill_ = run_;  // the end of the run so far
};

void write_byte(WindowText& text, int mode, std::uint8_t c) {
  if (mode == RENDER_WINDOW) {
    if (c != kBackspace && c != 0) text.put(c);
  } else {
    pc::console::put(static_cast<char>(c));
  }
}

// n spaces, as n writes of one (a line of colour codes can ask for more
// than a row of them).
void write_spaces(WindowText& text, int mode, int n) {
  static constexpr std::array<char, 64> kSpaces = [] {
    std::array<char, 64> a{};
    a.fill(' ');
    return a;
  }();
  for (auto left = static_cast<std::size_t>(std::max(n, 0)); left > 0;) {
    const std::size_t k = std::min(left, kSpaces.size());
    if (mode == RENDER_WINDOW) {
      const auto* const spaces = reinterpret_cast<const std::uint8_t*>(kSpaces.data());
      text.put(spaces, spaces + k);
    } else {
      pc::console::write(std::string_view(kSpaces.data(), k));
    }
    left -= k;
  }
}

void colour_code(const BodyBytes& b, std::int64_t i) {
  // The digit may lie past the end of the body: it then counts as none.
  const char code[3] = {static_cast<char>(kColour), b.colour_digit(i), '\0'};
  print_colour_code(code, 0);
}

// The long-step checks: one at every kStopCheckBytes-th step of the
// rendering (a colour code and its digit are one step), whether the steps
// are written or stepped over.
class StopChecks {
 public:
  bool due() {
    // Past kStopCheckBytes (2^16) only where the low 16 bits come back to
    // 1, which are looked at first.
    static_assert(kStopCheckBytes == 1 << 16);
    ++since_;
    if (++low_ != 1 || since_ <= kStopCheckBytes) return false;
    since_ = low_ = 1;
    return true;
  }
  // The steps that can be taken before a check is due again.
  std::size_t left() const { return static_cast<std::size_t>(kStopCheckBytes - since_); }
  // Steps taken with no check due (at most left()).
  void pass(std::size_t steps) {
    since_ += static_cast<std::int64_t>(steps);
    low_ = static_cast<std::uint16_t>(low_ + steps);
  }

 private:
  std::int64_t since_ = 0;
  std::uint16_t low_ = 0;  // of since_
};

// Rows that scroll off are not written.
//
// Of a body with more rows than the window keeps, only the last vsrows rows
// are left when it ends. The bytes up to the last row that goes are stepped
// over by the window's cursor (BodyCursor: its line feeds, wraps at 80, tabs
// and centring are the window's), the window's cursor is placed where
// writing them would have left it, and the rest is written as ever. Every
// cell of those bytes lies in a row that scrolls off, so the window ends with
// the same cells; line_count counts their line feeds, and the checks for
// Esc and Ctrl-C fall on the same steps. Stopped there, the window keeps
// what it had, cursor placed (the reader closes it); a frame shown while
// they are stepped over shows the window without them.
//
// No state crosses from the bytes stepped over to the text after them, so
// nothing is interpreted and nothing falls back: in the window a colour code
// is dropped (every cell is written 15 on 0) and ESC is one more glyph (the
// library reads no sequence in it), so no attribute, cut sequence or moved
// cursor can come from them.
//
// Only for the active window of 80 columns (the reader's message window),
// whose cells go straight to the screen: a window beneath others shows its
// cells by other roads (the active window's save-under, repaints) and keeps
// every byte written, and other widths wrap elsewhere.
bool skips_rows(int window) {
  return wn_validtile(window, 0) && window == wn_active &&
         wn_table[window]->tiles[0]->vscols == kWindowColumns;
}

// The window's cursor where the bytes before `at` left it. The scrolls they
// made are not made: a cursor past the window's last row is as many rows
// from the body's end as the window has, so the rows written after it
// scroll every row there is now off anyway.
void place(int window, const wn_tile& tile, const BodyCursor& at) {
  vs_locatecur(window, 0, at.col(), static_cast<int>(std::min<long>(at.row(), tile.vsrows)));
}

// Steps over the bytes from body_pos whose rows all scroll off (above),
// counting their line feeds. False when a check on the way was stopped.
bool skip_rows(int window, std::span<const std::uint8_t> body, StopChecks& checks,
               int& line_count) {
  const wn_tile& tile = *wn_table[window]->tiles[0];
  const auto from = static_cast<std::size_t>(reader_state.body_pos);
  // Only more bytes than rows are left can scroll rows off (a step but a
  // centring mark's moves the cursor down one row at most); writing every
  // byte is right in any case.
  if (tile.currow + static_cast<long>(body.size() - from) <= tile.vsrows) return true;
  BodyCursor end(body, from, tile.currow, tile.curcol);
  end.to_end();
  const long last_lost = end.row() - tile.vsrows;
  BodyCursor at(body, from, tile.currow, tile.curcol);
  bool stopped = false;
  // The cursor gets to last_lost before the end: the end lies vsrows rows
  // further. A centring mark whose line counts fewer than no columns writes
  // more than a row of spaces: a step that would take the cursor past
  // last_lost writes cells that stay, so it and the rest are written.
  while (at.row() < last_lost) {
    const std::size_t i = at.index();
    if (body[i] == kCentre) {
      BodyCursor next = at;
      next.step();
      if (next.row() > last_lost) break;
      if (checks.due() && long_step_stopped()) {
        stopped = true;
        break;
      }
      at = next;
      continue;
    }
    // Any other step takes the cursor down a row at most, to last_lost at
    // the furthest.
    const bool run = i + 1 < body.size() && is_glyph_byte(body[i]) && body[i + 1] != kLF;
    if (checks.due() && long_step_stopped()) {
      stopped = true;
      break;
    }
    // A run of glyphs is a step each, up to the next check.
    if (run) {
      checks.pass(at.steps(checks.left() + 1, last_lost) - 1);
    } else {
      at.step();
    }
  }
  place(window, tile, at);
  line_count += static_cast<int>(at.line_feeds());
  reader_state.body_pos = static_cast<std::int64_t>(at.index());
  return !stopped;
}

}  // namespace

bool render_body(int window, const msg_header&, int mode, std::span<const std::uint8_t> bytes,
                 int& line_count, ScrolledOff scrolled_off) {
  const BodyBytes b{bytes};
  std::int64_t& pos = reader_state.body_pos;
  StopChecks checks;
  if (mode == RENDER_WINDOW && scrolled_off == ScrolledOff::skipped && pos >= 0 &&
      pos < b.size() && skips_rows(window)) {
    if (!skip_rows(window, bytes, checks, line_count)) return false;
  }
  WindowText text(window);
  CentringMarks centring;
  if (pos < 0 || pos >= b.size()) return true;
  const bool window_text = mode == RENDER_WINDOW;
  const bool console = mode == RENDER_CONSOLE;
  // The body by pointer; body_pos, which nothing looks at meanwhile,
  // follows it where the rendering stops.
  const std::uint8_t* const begin = bytes.data();
  const std::uint8_t* const end = begin + bytes.size();
  for (const std::uint8_t* p = begin + pos; p != end;) {
    if (checks.due()) {
      pos = p - begin;
      text.flush();  // what is shown is what was rendered
      if (long_step_stopped()) return false;
    }
    // A run of the bytes written as they stand (glyphs, line feeds, tabs,
    // and to the console NUL and backspace) goes at once, a step each, up to
    // the next check; its line feeds are counted.
    const std::uint8_t c = *p;
    const std::uint8_t* const next = p + 1;
    const bool line_end = c == kCR || (next != end && *next == kLF);
    const std::uint8_t* const run_end = line_end      ? p
                                        : window_text ? window_run_end(p, end, checks.left() + 1, line_count)
                                                      : console_run_end(p, end, checks.left() + 1, line_count);
    if (run_end != p) {
      if (window_text) {
        text.put(p, run_end);
      } else {
        // The console writes a run as it writes each of its bytes.
        pc::console::write(std::string_view(reinterpret_cast<const char*>(p), static_cast<std::size_t>(run_end - p)));
      }
      checks.pass(static_cast<std::size_t>(run_end - p) - 1);
      p = run_end;
      continue;
    }
    if (line_end) {
      if (console) print_escape("\x1b[0m");
    } else {
      switch (c) {
        case kHidden: break;
        case kColour:
          if (console) colour_code(b, p - begin);
          // and its digit, which may lie past the end
          if (next == end) {
            pos = b.size() + 1;
            return true;
          }
          p = next + 1;
          continue;
        case kCentre:
          write_spaces(text, mode, centring.spaces(bytes, p));
          break;
        case kLF:
          write_byte(text, mode, c);
          ++line_count;
          break;
        default: write_byte(text, mode, c); break;
      }
    }
    p = next;
  }
  pos = b.size();
  return true;
}
