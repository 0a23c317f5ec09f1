// The console: standard output through an ANSI driver into video memory, and
// the direct console input and output routines.
#include "platform/pc/console.hpp"

#include <algorithm>
#include <array>
#include <cstdio>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc/cp437.hpp"
#include "platform/pc/keyboard.hpp"
#include "platform/pc/process.hpp"
#include "platform/pc/video.hpp"
#include "platform/pc/wait.hpp"

namespace pc::console {
namespace {

constexpr std::size_t kMaxSequence = 64;  // longer sequences are dropped
constexpr int kExitOnBreak = 130;

// ANSI colour numbers 0-7 (black, red, green, yellow, blue, magenta, cyan,
// white) as PC colour numbers.
constexpr std::uint8_t kAnsiToPc[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// The parameter and intermediate bytes of a CSI sequence so far.
class Sequence {
 public:
  constexpr void clear() { size_ = 0; }
  constexpr bool full() const { return size_ == bytes_.size(); }
  constexpr void push_back(char c) { bytes_[size_++] = c; }
  constexpr std::string_view view() const { return {bytes_.data(), size_}; }

 private:
  std::array<char, kMaxSequence> bytes_{};
  std::size_t size_ = 0;
};

struct Driver {
  enum class State { Text, Esc, Csi } state = State::Text;
  Sequence seq;
  std::uint8_t fg = 7, bg = 0;
  bool bold = false, blink = false, reverse = false, conceal = false;
  bool saved = false;
  std::uint8_t saved_col = 0, saved_row = 0;
  std::uint8_t text_attr = 0x07;
  std::uint64_t escapes = 0;
  std::string* tap = nullptr;
};

// Constant-initialised, so that reaching it costs no first-use check.
constinit Driver driver;

Driver& drv() { return driver; }

std::uint8_t compose_attr(const Driver& d) {
  std::uint8_t f = d.fg, b = d.bg;
  if (d.reverse) std::swap(f, b);
  if (d.conceal) f = b;
  return static_cast<std::uint8_t>((d.blink ? 0x80 : 0) | (b << 4) | (d.bold ? 0x08 : 0) | f);
}

struct Pos {
  int col, row;
};

Pos cursor() {
  const video::CursorInfo c = video::get_cursor(video::active_page());
  return {c.col, c.row};
}

// v within [lo, hi], by value: the cursor's bounds are checked on every byte
// written, and std::clamp's references cost the sanitizers a guarded frame.
constexpr int bounded(int v, int lo, int hi) { return v < lo ? lo : (v > hi ? hi : v); }

void set_cursor(int col, int row) {
  col = bounded(col, 0, video::cols() - 1);
  row = bounded(row, 0, video::rows() - 1);
  video::set_cursor_pos(video::active_page(), static_cast<std::uint8_t>(row),
                        static_cast<std::uint8_t>(col));
}

void line_feed(Pos& p, std::uint8_t attr) {
  if (++p.row >= video::rows()) {
    p.row = video::rows() - 1;
    video::scroll_up(1, attr, 0, 0, static_cast<std::uint8_t>(video::rows() - 1),
                     static_cast<std::uint8_t>(video::cols() - 1));
  }
}

// One byte of DOS console output: controls act, anything else is a glyph at
// the cursor, and writing the last column wraps at once.
void tty_byte(std::uint8_t c, std::uint8_t attr) {
  Pos p = cursor();
  const int last_col = video::cols() - 1, last_row = video::rows() - 1;
  if (p.col > last_col) p.col = last_col;
  if (p.row > last_row) p.row = last_row;
  switch (c) {
    case '\r':
      p.col = 0;
      break;
    case '\n':
      line_feed(p, attr);
      break;
    case '\b':
      if (p.col > 0) --p.col;
      break;
    case '\a':
      break;
    case '\t':
      do {
        set_cursor(p.col, p.row);
        video::write_char_attr(video::active_page(), ' ', attr, 1);
        if (++p.col >= video::cols()) {
          p.col = 0;
          line_feed(p, attr);
          break;
        }
      } while (p.col % 8 != 0);
      break;
    default:
      set_cursor(p.col, p.row);
      video::write_char_attr(video::active_page(), c, attr, 1);
      if (++p.col >= video::cols()) {
        p.col = 0;
        line_feed(p, attr);
      }
      break;
  }
  set_cursor(p.col, p.row);
}

// The numbers of a sequence, -1 for one left out. A sequence holds at most
// kMaxSequence bytes, so at most one number more than that.
struct Params {
  std::array<int, kMaxSequence + 1> values;
  std::size_t count = 0;
  std::span<const int> all() const { return {values.data(), count}; }
};

Params params(std::string_view seq) {
  Params out;
  int value = -1;
  for (char ch : seq) {
    if (ch >= '0' && ch <= '9') {
      value = (value < 0 ? 0 : value) * 10 + (ch - '0');  // at most 99999
      if (value > 9999) value = 9999;
    } else if (ch == ';') {
      out.values[out.count++] = value;
      value = -1;
    }
  }
  out.values[out.count++] = value;
  return out;
}

int param(const Params& ps, std::size_t i, int fallback) {
  return (i < ps.count && ps.values[i] >= 0) ? ps.values[i] : fallback;
}

void sgr(Driver& d, std::span<const int> ps) {
  for (int v : ps) {
    if (v < 0) v = 0;
    if (v == 0) {
      d.fg = 7;
      d.bg = 0;
      d.bold = d.blink = d.reverse = d.conceal = false;
    } else if (v == 1) {
      d.bold = true;
    } else if (v == 5) {
      d.blink = true;
    } else if (v == 7) {
      d.reverse = true;
    } else if (v == 8) {
      d.conceal = true;
    } else if (v == 22) {
      d.bold = false;
    } else if (v == 25) {
      d.blink = false;
    } else if (v == 27) {
      d.reverse = false;
    } else if (v >= 30 && v <= 37) {
      d.fg = kAnsiToPc[v - 30];
    } else if (v == 39) {
      d.fg = 7;
    } else if (v >= 40 && v <= 47) {
      d.bg = kAnsiToPc[v - 40];
    } else if (v == 49) {
      d.bg = 0;
    }
  }
}

void erase(int col, int row, int count, std::uint8_t attr) {
  if (count <= 0) return;
  video::set_cursor_pos(video::active_page(), static_cast<std::uint8_t>(row),
                        static_cast<std::uint8_t>(col));
  video::write_char_attr(video::active_page(), ' ', attr, static_cast<std::uint16_t>(count));
}

// ESC [ n A, B, C, D: the cursor n rows up or down, n columns right or left.
void move_cursor(char final, int n) {
  const Pos p = cursor();
  if (final == 'A') set_cursor(p.col, p.row - n);
  if (final == 'B') set_cursor(p.col, p.row + n);
  if (final == 'C') set_cursor(p.col + n, p.row);
  if (final == 'D') set_cursor(p.col - n, p.row);
}

// ESC [ mode J: 0 from the cursor to the end of the screen, 1 from its start
// to the cursor, 2 all of it (the cursor goes home).
void erase_display(const Driver& d, int mode) {
  const Pos p = cursor();
  const int rows = video::rows(), cols = video::cols();
  const std::uint8_t attr = compose_attr(d);
  if (mode == 2) {
    video::scroll_up(0, attr, 0, 0, static_cast<std::uint8_t>(rows - 1),
                     static_cast<std::uint8_t>(cols - 1));
    set_cursor(0, 0);
    return;
  }
  const int at = p.row * cols + p.col;
  if (mode == 0) erase(p.col, p.row, rows * cols - at, attr);
  if (mode == 1) erase(0, 0, at + 1, attr);
  set_cursor(p.col, p.row);
}

// ESC [ mode K: 0 from the cursor to the end of its row, 1 from the row's
// start to the cursor, 2 the whole row.
void erase_line(const Driver& d, int mode) {
  const Pos p = cursor();
  const int cols = video::cols();
  const std::uint8_t attr = compose_attr(d);
  if (mode == 0) erase(p.col, p.row, cols - p.col, attr);
  if (mode == 1) erase(0, p.row, p.col + 1, attr);
  if (mode == 2) erase(0, p.row, cols, attr);
  set_cursor(p.col, p.row);
}

// A whole sequence: its parameter and intermediate bytes, and its final byte.
void csi(Driver& d, std::string_view seq, char final) {
  if (!seq.empty() && (seq[0] == '?' || seq[0] == '=')) return;  // mode settings: no effect
  const Params ps = params(seq);
  switch (final) {
    case 'H':
    case 'f':
      set_cursor(param(ps, 1, 1) - 1, param(ps, 0, 1) - 1);
      break;
    case 'A':
    case 'B':
    case 'C':
    case 'D':
      move_cursor(final, std::max(1, param(ps, 0, 1)));
      break;
    case 'J':
      erase_display(d, param(ps, 0, 0));
      break;
    case 'K':
      erase_line(d, param(ps, 0, 0));
      break;
    case 'm':
      sgr(d, ps.all());
      break;
    case 's': {
      const Pos p = cursor();
      d.saved = true;
      d.saved_col = static_cast<std::uint8_t>(p.col);
      d.saved_row = static_cast<std::uint8_t>(p.row);
      break;
    }
    case 'u':
      if (d.saved) set_cursor(d.saved_col, d.saved_row);
      break;
    default:
      break;  // anything else is consumed without effect
  }
}

// The bytes of a sequence after ESC [: parameters and intermediates, then
// one final byte.
constexpr bool is_final(std::uint8_t c) { return c >= 0x40 && c <= 0x7E; }
constexpr bool is_parameter(std::uint8_t c) { return c >= 0x20 && c < 0x40; }

void driver_byte(std::uint8_t c) {
  Driver& d = drv();
  switch (d.state) {
    case Driver::State::Text:
      if (c == 0x1B) {
        d.state = Driver::State::Esc;
        return;
      }
      tty_byte(c, compose_attr(d));
      return;
    case Driver::State::Esc:
      if (c == '[') {
        d.state = Driver::State::Csi;
        d.seq.clear();
        return;
      }
      // Not a sequence: the ESC shows as its glyph, the byte goes on as usual.
      d.state = Driver::State::Text;
      tty_byte(0x1B, compose_attr(d));
      driver_byte(c);
      return;
    case Driver::State::Csi:
      if (is_final(c)) {
        d.state = Driver::State::Text;
        csi(d, d.seq.view(), static_cast<char>(c));
        return;
      }
      if (!is_parameter(c) || d.seq.full()) {
        // Malformed or endless: the sequence is dropped; a control byte acts.
        d.state = Driver::State::Text;
        d.seq.clear();
        if (c < 0x20 && c != 0x1B) tty_byte(c, compose_attr(d));
        if (c == 0x1B) d.state = Driver::State::Esc;
        return;
      }
      d.seq.push_back(static_cast<char>(c));
      return;
  }
}

// The length of the sequence at `from` when it ends before `end` and is
// kept whole (ESC [, at most kMaxSequence parameter and intermediate bytes,
// a final byte); 0 for anything else, which goes a byte at a time.
std::size_t whole_sequence(const char* from, const char* end) {
  const std::size_t size = static_cast<std::size_t>(end - from);
  if (size < 3 || from[0] != 0x1B || from[1] != '[') return 0;
  const std::size_t last = std::min(size, 2 + kMaxSequence + 1);
  for (std::size_t i = 2; i < last; ++i) {
    const auto c = static_cast<std::uint8_t>(from[i]);
    if (is_final(c)) return i + 1;
    if (!is_parameter(c)) return 0;
  }
  return 0;
}

// The glyphs from `from` that end before the last column of the cursor's
// row (where writing wraps), written straight into the shown page as a
// direct-video driver does: the same cells and cursor as a tty_byte for
// each, one cursor move in all. How many it took.
bool is_glyph(char c) { return static_cast<std::uint8_t>(c) >= 0x20; }  // not a control, not ESC

std::size_t glyph_run(const Driver& d, const char* from, const char* end) {
  if (!is_glyph(*from)) return 0;
  const Pos p = cursor();
  const int cols = video::cols();
  if (p.row >= video::rows() || p.col >= cols - 1) return 0;
  const std::size_t room =
      std::min(static_cast<std::size_t>(end - from), static_cast<std::size_t>(cols - 1 - p.col));
  std::size_t n = 0;
  while (n < room && is_glyph(from[n])) ++n;
  if (n == 0) return 0;
  const std::uint8_t attr = compose_attr(d);
  std::uint8_t* cell = video::displayed().data() +
                       2 * static_cast<std::size_t>(p.row * cols + p.col);
  // A tick before each cell; between the ticks that look at the clock the
  // cells go in stretches, their ticks made together.
  for (std::size_t i = 0; i < n;) {
    const std::size_t quiet = std::min(n - i, static_cast<std::size_t>(wait::ticks_before_look()));
    const std::size_t k = quiet == 0 ? 1 : quiet;
    if (quiet == 0) wait::tick();
    for (const std::size_t stop = i + k; i < stop; ++i, cell += 2) {
      cell[0] = static_cast<std::uint8_t>(from[i]);
      cell[1] = attr;
    }
    if (quiet != 0) wait::tick(static_cast<int>(quiet));
  }
  set_cursor(p.col + static_cast<int>(n), p.row);
  return n;
}

}  // namespace

void reset() { drv() = Driver{}; }

void reset_rendition() {
  Driver& d = drv();
  constexpr int kReset[] = {0};
  sgr(d, kReset);
  d.state = Driver::State::Text;
  d.seq.clear();
}

void set_tap(std::string* sink) { drv().tap = sink; }

// Between sequences, runs of glyphs and whole sequences go in one step
// each, with the same effects as their bytes one by one.
void write(std::string_view bytes) {
  Driver& d = drv();
  if (d.tap) d.tap->append(bytes);
  const char* from = bytes.data();
  const char* const end = from + bytes.size();
  while (from != end) {
    if (d.state == Driver::State::Text) {
      from += glyph_run(d, from, end);
      if (from == end) break;
      if (const std::size_t n = whole_sequence(from, end)) {
        ++d.escapes;
        csi(d, std::string_view(from + 2, n - 3), from[n - 1]);
        from += n;
        continue;
      }
    }
    const auto c = static_cast<std::uint8_t>(*from++);
    if (c == 0x1B) ++d.escapes;
    // Standard output is a text-mode stream: a line feed goes out as CR LF.
    if (c == '\n') driver_byte('\r');
    driver_byte(c);
  }
}

void put(char c) { write(std::string_view(&c, 1)); }

void vprint(const char* fmt, std::va_list ap) {
  char buf[1024];
  std::va_list copy;
  va_copy(copy, ap);
  const int n = std::vsnprintf(buf, sizeof buf, fmt, copy);
  va_end(copy);
  if (n < 0) return;
  if (static_cast<std::size_t>(n) < sizeof buf) {
    write(std::string_view(buf, static_cast<std::size_t>(n)));
    return;
  }
  std::string big(static_cast<std::size_t>(n) + 1, '\0');
  std::vsnprintf(big.data(), big.size(), fmt, ap);
  big.pop_back();
  write(big);
}

void print(const char* fmt, ...) {
  std::va_list ap;
  va_start(ap, fmt);
  vprint(fmt, ap);
  va_end(ap);
}

std::uint8_t ansi_attr() { return compose_attr(drv()); }

std::uint64_t escapes_written() { return drv().escapes; }

void set_text_attr(std::uint8_t attr) { drv().text_attr = attr; }
std::uint8_t text_attr() { return drv().text_attr; }

void putch(std::uint8_t c) { tty_byte(c, drv().text_attr); }

void cputs(std::string_view bytes) {
  for (char c : bytes) putch(static_cast<std::uint8_t>(c));
}

bool kbhit() {
  if (keyboard::byte_waiting()) return true;
  wait::poll();
  return keyboard::byte_waiting();
}

std::uint8_t getch() { return keyboard::read_byte(); }

std::string read_line() {
  std::string line;
  for (;;) {
    const std::uint16_t code = keyboard::read();
    const auto ch = static_cast<std::uint8_t>(code & 0xFF);
    if (code == keyboard::kCtrlC) {
      write("^C\n");
      exit_program(kExitOnBreak);
    }
    if (ch == '\r') {
      write("\n");
      return line;
    }
    if (ch == '\b') {
      if (!line.empty()) {
        line.pop_back();
        write("\b \b");
      }
      continue;
    }
    if (ch >= 0x20) {
      line += static_cast<char>(ch);
      put(static_cast<char>(ch));
    }
  }
}

std::string screen_text_utf8() {
  const std::span<const std::uint8_t> cells = video::displayed();
  const int rows = video::rows(), cols = video::cols();
  std::vector<std::string> lines;
  for (int r = 0; r < rows; ++r) {
    const auto row = cells.subspan(static_cast<std::size_t>(r * cols) * 2);
    const auto ch = [&](int c) { return row[static_cast<std::size_t>(c) * 2]; };
    std::string line;
    int last = -1;
    for (int c = 0; c < cols; ++c) {
      if (ch(c) != ' ' && ch(c) != 0) last = c;
    }
    for (int c = 0; c <= last; ++c) line += cp437_utf8(ch(c));
    lines.push_back(std::move(line));
  }
  while (!lines.empty() && lines.back().empty()) lines.pop_back();
  std::string out;
  for (const std::string& l : lines) out += l + "\n";
  return out;
}

}  // namespace pc::console
