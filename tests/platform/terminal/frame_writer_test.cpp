#include "platform/terminal/frame_writer.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <random>
#include <regex>
#include <string_view>

#include "platform/pc/cp437.hpp"
#include "support/vt_screen.hpp"

namespace {

using pc::ColourMode;
using pc::Frame;
using pc::FrameWriter;
using pc::Sequences;
using testing_pc::VtScreen;

constexpr int kRows = 25, kCols = 80;

Frame blank_frame(std::uint8_t attr = 0x07) {
  Frame f;
  f.rows = kRows;
  f.cols = kCols;
  f.cells.assign(kRows * kCols, static_cast<std::uint16_t>(attr << 8 | ' '));
  return f;
}

void put(Frame& f, int col, int row, std::uint8_t ch, std::uint8_t attr) {
  f.cells[static_cast<std::size_t>(row) * f.cols + col] = static_cast<std::uint16_t>(attr << 8 | ch);
}

void put_text(Frame& f, int col, int row, std::string_view text, std::uint8_t attr) {
  for (std::size_t i = 0; i < text.size(); ++i) {
    put(f, col + static_cast<int>(i), row, static_cast<std::uint8_t>(text[i]), attr);
  }
}

// Palette index the terminal should show for PC colour c.
int ansi_index(int c) {
  constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[c & 7] + (c & 8);
}

// The emulator shows exactly the frame: glyphs, colours and blink.
void expect_screen_is(const VtScreen& vt, const Frame& f) {
  for (int r = 0; r < f.rows; ++r) {
    for (int c = 0; c < f.cols; ++c) {
      const std::uint16_t cell = f.cells[static_cast<std::size_t>(r) * f.cols + c];
      const std::uint8_t attr = cell >> 8;
      const VtScreen::Cell got = vt.cell(c, r);
      std::string want(pc::cp437_utf8(cell & 0xFF));
      const std::string shown = got.text.empty() ? " " : got.text;
      ASSERT_EQ(shown, want) << "cell " << c << "," << r;
      ASSERT_EQ(got.fg, ansi_index(attr & 0x0F)) << "fg at " << c << "," << r;
      ASSERT_EQ(got.bg, ansi_index((attr >> 4) & 7)) << "bg at " << c << "," << r;
      ASSERT_EQ(got.blink, (attr & 0x80) != 0) << "blink at " << c << "," << r;
    }
  }
}

// The palette index of an SGR colour parameter (-1 for the default).
int palette_of(int sgr_colour, int base) {
  if (sgr_colour == 0) return -1;
  if (sgr_colour >= base + 60) return sgr_colour - base - 60 + 8;
  return sgr_colour - base;
}

// The emulator shows every cell as its look in `mode` says: glyph (a blank
// when hidden), colours and renditions (bold, which shows nothing on a
// blank, on the other glyphs).
void expect_screen_shows(const VtScreen& vt, const Frame& f, ColourMode mode) {
  for (int r = 0; r < f.rows; ++r) {
    for (int c = 0; c < f.cols; ++c) {
      const std::uint16_t cell = f.cells[static_cast<std::size_t>(r) * f.cols + c];
      const pc::Look look = pc::look_of(static_cast<std::uint8_t>(cell >> 8), mode);
      const VtScreen::Cell got = vt.cell(c, r);
      const std::string want = look.hidden ? " " : std::string(pc::cp437_utf8(cell & 0xFF));
      ASSERT_EQ(got.text.empty() ? " " : got.text, want) << "cell " << c << "," << r;
      ASSERT_EQ(got.fg, palette_of(look.fg, 30)) << "fg at " << c << "," << r;
      ASSERT_EQ(got.bg, palette_of(look.bg, 40)) << "bg at " << c << "," << r;
      if (want != " ") {
        ASSERT_EQ(got.bold, look.bold) << "bold at " << c << "," << r;
      }
      ASSERT_EQ(got.blink, look.blink) << "blink at " << c << "," << r;
      ASSERT_EQ(got.reverse, look.reverse) << "reverse at " << c << "," << r;
      ASSERT_EQ(got.underline, look.underline) << "underline at " << c << "," << r;
    }
  }
}

// The bytes hold glyphs and only the controls and sequences the terminal
// has: CSI sequences whose final byte is one of its sequences' (or cursor
// addressing, SGR, clearing, and the cursor's visibility), ESC M, CR, LF
// and BS only when it has them. No control byte of a glyph gets through.
void expect_only(const std::string& bytes, const Sequences& s) {
  std::string finals = "HmJ";
  const std::pair<bool, char> optional_finals[] = {
      {s.el, 'K'},  {s.ech, 'X'}, {s.rep, 'b'}, {s.hpa, 'G'}, {s.vpa, 'd'}, {s.cuf, 'C'}, {s.cub, 'D'},
      {s.cud, 'B'}, {s.cuu, 'A'}, {s.csr, 'r'}, {s.su, 'S'},  {s.sd, 'T'},  {s.dl, 'M'},  {s.il, 'L'}};
  for (const auto& [has, final_byte] : optional_finals) {
    if (has) finals += final_byte;
  }
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1B) {
      ASSERT_LT(i + 1, bytes.size());
      if (bytes[i + 1] == 'M') {
        ASSERT_TRUE(s.ri) << "ESC M at " << i;
        ++i;
        continue;
      }
      ASSERT_EQ(bytes[i + 1], '[') << "at " << i;
      std::size_t end = i + 2;
      while (end < bytes.size() && (bytes[end] == '?' || bytes[end] == ';' || std::isdigit(bytes[end])))
        ++end;
      ASSERT_LT(end, bytes.size());
      const bool private_mode = bytes[i + 2] == '?';
      if (private_mode) {
        ASSERT_TRUE(bytes[end] == 'h' || bytes[end] == 'l') << "at " << i;
      } else {
        ASSERT_NE(finals.find(bytes[end]), std::string::npos) << "CSI " << bytes[end] << " at " << i;
      }
      i = end;
    } else if (b == '\r') {
      ASSERT_TRUE(s.cr) << "CR at " << i;
    } else if (b == '\n') {
      ASSERT_TRUE(s.lf || s.ind) << "LF at " << i;
    } else if (b == '\b') {
      ASSERT_TRUE(s.bs) << "BS at " << i;
    } else {
      ASSERT_FALSE(b < 0x20 || b == 0x7F) << "control byte " << int(b) << " at " << i;
    }
  }
}

// Sequence sets of real terminals, as their entries give them.
Sequences xterm() { return Sequences{}; }

Sequences linux_console() {
  Sequences s;
  s.rep = s.su = s.sd = false;
  return s;
}

Sequences vt100() {
  Sequences s;
  s.ech = s.rep = s.hpa = s.vpa = s.su = s.sd = s.dl = s.il = s.bce = s.single_offs = false;
  return s;
}

std::size_t count_of(const std::string& bytes, std::string_view what) {
  std::size_t n = 0;
  for (std::size_t p = bytes.find(what); p != std::string::npos; p = bytes.find(what, p + 1)) ++n;
  return n;
}

TEST(FrameWriter, EveryGlyphAndAttributeShowsAsItself) {
  Frame f = blank_frame();
  // All 256 characters (control bytes included) in all 256 attributes.
  for (int i = 0; i < 256 * 7; ++i) {
    put(f, i % kCols, i / kCols, static_cast<std::uint8_t>(i & 0xFF),
        static_cast<std::uint8_t>((i / 7) & 0xFF));
  }
  FrameWriter w;
  VtScreen vt(kRows, kCols);
  const std::string bytes = w.update(f);
  expect_only(bytes, Sequences{});
  vt.feed(bytes);
  expect_screen_is(vt, f);
}

TEST(FrameWriter, EightColourTerminalsGetBoldForBrightForegrounds) {
  FrameWriter w({ColourMode::Colours8});
  Frame f = blank_frame();
  for (int c = 0; c < 16; ++c) put(f, c, 0, 'x', static_cast<std::uint8_t>(0x10 | c));
  VtScreen vt(kRows, kCols);
  vt.feed(w.update(f));
  for (int c = 0; c < 16; ++c) {
    const VtScreen::Cell cell = vt.cell(c, 0);
    EXPECT_EQ(cell.fg, ansi_index(c & 7)) << c;
    EXPECT_EQ(cell.bold, c >= 8) << c;
    EXPECT_EQ(cell.bg, 4) << c;
  }
}

TEST(FrameWriter, MonochromeRules) {
  struct Case {
    std::uint8_t attr;
    bool reverse, bold, underline, blink;
    bool blank;
  } cases[] = {
      {0x07, false, false, false, false, false},  // normal
      {0x0F, false, true, false, false, false},   // intense
      {0x70, true, false, false, false, false},   // reverse video
      {0x01, false, false, true, false, false},   // underline
      {0x09, false, true, true, false, false},    // intense underline
      {0x87, false, false, false, true, false},   // blinking
      {0x1F, true, true, false, false, false},    // white on blue: a bar, bright
      {0x30, true, false, false, false, false},   // black on cyan
      {0x4E, true, true, false, false, false},    // yellow on red
      {0x1E, true, true, false, false, false},    // the input field, yellow on blue
      {0x03, false, false, false, false, false},  // the menu's highlighted item, cyan
      {0x04, false, false, true, false, false},   // the other items, red: a dark hue
      {0x0C, false, true, true, false, false},    // the list marker, bright red
      {0x08, false, true, false, false, false},   // dark grey shows
      {0x19, true, true, true, false, false},     // bright blue on blue shows
      {0x00, false, false, false, false, true},   // hidden
      {0x77, true, false, false, false, true},    // a bar of background
  };
  FrameWriter w({ColourMode::Mono});
  Frame f = blank_frame();
  for (std::size_t i = 0; i < std::size(cases); ++i) put(f, static_cast<int>(i), 0, 'M', cases[i].attr);
  VtScreen vt(kRows, kCols);
  vt.feed(w.update(f));
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    const VtScreen::Cell cell = vt.cell(static_cast<int>(i), 0);
    EXPECT_EQ(cell.reverse, c.reverse) << std::hex << int(c.attr);
    EXPECT_EQ(cell.bold, c.bold) << std::hex << int(c.attr);
    EXPECT_EQ(cell.underline, c.underline) << std::hex << int(c.attr);
    EXPECT_EQ(cell.blink, c.blink) << std::hex << int(c.attr);
    EXPECT_EQ(cell.text == " " || cell.text.empty(), c.blank) << std::hex << int(c.attr);
    EXPECT_EQ(cell.fg, -1);
    EXPECT_EQ(cell.bg, -1);
  }
}

TEST(FrameWriter, SendsOnlyWhatChanged) {
  FrameWriter w;
  VtScreen vt(kRows, kCols);
  Frame f = blank_frame(0x1F);
  vt.feed(w.update(f));
  EXPECT_TRUE(w.update(f).empty()) << "an unchanged frame sends nothing";

  put(f, 40, 12, 'Z', 0x1F);
  const std::string one = w.update(f);
  EXPECT_LT(one.size(), 16u) << testing::PrintToString(one);
  EXPECT_EQ(one.find('m'), std::string::npos) << "same attribute: no SGR";
  vt.feed(one);
  EXPECT_EQ(vt.cell(40, 12).text, "Z");

  // A run in a new attribute: one SGR for the run.
  for (int c = 10; c < 20; ++c) put(f, c, 3, 'r', 0x4E);
  const std::string run = w.update(f);
  std::size_t sgr = 0;
  for (std::size_t p = run.find('m'); p != std::string::npos; p = run.find('m', p + 1)) ++sgr;
  EXPECT_EQ(sgr, 1u) << testing::PrintToString(run);
  vt.feed(run);
  expect_screen_is(vt, f);
}

// Random frames with what screens have: scattered cells, long runs of one
// character, blank tails, a region in a new attribute, text lines, and
// bands of rows moved up or down; the emulator ends up exact after every
// round, on terminals with and without each sequence and in each colour
// mode, and the bytes use only what the terminal has.
struct Terminal {
  const char* name;
  Sequences sequences;
  ColourMode colours;
};

void PrintTo(const Terminal& t, std::ostream* os) { *os << t.name; }

class RandomRounds : public testing::TestWithParam<Terminal> {};

void mutate(Frame& f, std::mt19937& rng) {
  const auto any = [&rng](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
  const auto attr = [&] {
    static constexpr std::uint8_t kCommon[] = {0x07, 0x0F, 0x1F, 0x1E, 0x01, 0x03, 0x04, 0x70, 0x00, 0x8F};
    return any(3) == 0 ? static_cast<std::uint8_t>(rng())
                       : kCommon[any(static_cast<int>(std::size(kCommon)))];
  };
  const int row = any(kRows), col = any(kCols);
  switch (any(7)) {
    case 0:  // scattered cells
      for (int i = 0, n = 1 + any(120); i < n; ++i) {
        put(f, any(kCols), any(kRows), static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()));
      }
      break;
    case 1: {  // a long run of one character, up to anywhere, the edge or one short of it
      const std::uint8_t ch = any(2) ? static_cast<std::uint8_t>(0xCD) : static_cast<std::uint8_t>(rng());
      const std::uint8_t a = attr();
      const int ends[] = {std::min(kCols, col + 3 + any(kCols)), kCols, kCols - 1};
      const int end = ends[any(3)];
      for (int c = col; c < end; ++c) put(f, c, row, ch, a);
      if (end < kCols) put(f, end, row, static_cast<std::uint8_t>('A' + any(26)), attr());
      break;
    }
    case 2: {  // a blank tail
      const std::uint8_t a = attr();
      for (int c = col; c < kCols; ++c) put(f, c, row, any(8) ? ' ' : 0, a);
      break;
    }
    case 3: {  // the same cells in a new attribute
      const std::uint8_t a = attr();
      for (int r = row, rows = std::min(kRows, row + 1 + any(5)); r < rows; ++r) {
        for (int c = col, end = std::min(kCols, col + 1 + any(40)); c < end; ++c) {
          f.cells[f.index(r, c)] = static_cast<std::uint16_t>(a << 8 | (f.cells[f.index(r, c)] & 0xFF));
        }
      }
      break;
    }
    case 4: {  // a text line with blanks after it
      const std::uint8_t a = attr();
      const int len = any(kCols - col);
      for (int c = col; c < kCols; ++c)
        put(f, c, row, c - col < len ? static_cast<std::uint8_t>('a' + any(26)) : ' ', a);
      break;
    }
    default: {  // a band of rows moved, the rows it leaves filled anew
      const int top = any(kRows - 1), bottom = top + 1 + any(kRows - top - 1);
      const int by = 1 + any(bottom - top);
      const bool up = any(2) == 0;
      const Frame old = f;
      for (int r = top; r <= bottom; ++r) {
        const int from = up ? r + by : r - by;
        for (int c = 0; c < kCols; ++c) {
          if (from >= top && from <= bottom) {
            f.cells[f.index(r, c)] = old.cells[old.index(from, c)];
          } else {
            put(f, c, r, c < 3 + (r * 7) % 60 ? static_cast<std::uint8_t>('a' + any(26)) : ' ', 0x07);
          }
        }
      }
      break;
    }
  }
}

TEST_P(RandomRounds, KeepTheTerminalExact) {
  const Terminal& t = GetParam();
  std::mt19937 rng(1234);
  FrameWriter w({t.colours, "\x1b[?25h", "\x1b[?25l", t.sequences});
  VtScreen vt(kRows, kCols);
  Frame f = blank_frame();
  vt.feed(w.update(f));
  for (int round = 0; round < 300; ++round) {
    mutate(f, rng);
    if (round % 3 == 0) mutate(f, rng);
    f.cursor_visible = rng() % 2;
    f.cursor_col = static_cast<int>(rng() % kCols);
    f.cursor_row = static_cast<int>(rng() % kRows);
    const std::string bytes = w.update(f);
    ASSERT_NO_FATAL_FAILURE(expect_only(bytes, t.sequences)) << "round " << round;
    vt.feed(bytes);
    ASSERT_NO_FATAL_FAILURE(expect_screen_shows(vt, f, t.colours)) << "round " << round;
    EXPECT_EQ(vt.cursor().visible, f.cursor_visible);
    if (f.cursor_visible) {
      ASSERT_EQ(vt.cursor().col, f.cursor_col) << "round " << round;
      ASSERT_EQ(vt.cursor().row, f.cursor_row) << "round " << round;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, RandomRounds,
                         testing::Values(Terminal{"xterm", xterm(), ColourMode::Colours16},
                                         Terminal{"linux", linux_console(), ColourMode::Colours8},
                                         Terminal{"vt100", vt100(), ColourMode::Mono},
                                         Terminal{"bare", Sequences::bare(), ColourMode::Colours16},
                                         Terminal{"xterm_mono", xterm(), ColourMode::Mono},
                                         Terminal{"no_bce",
                                                  [] {
                                                    Sequences s;
                                                    s.bce = false;
                                                    return s;
                                                  }(),
                                                  ColourMode::Colours16}),
                         [](const testing::TestParamInfo<Terminal>& i) { return std::string(i.param.name); });

// A window whose text moves by some rows, its frame and scroll bar staying:
// the terminal ends up exact, and a one-row scroll costs a small part of a
// full repaint.
TEST(FrameWriter, AScrolledWindowIsMovedByTheTerminal) {
  std::mt19937 rng(99);
  constexpr int kTop = 7, kBottom = 22, kLeft = 1, kRight = 78;
  std::vector<std::vector<std::uint16_t>> text(400, std::vector<std::uint16_t>(kRight - kLeft + 1));
  for (auto& line : text) {
    for (auto& cell : line) cell = static_cast<std::uint16_t>(0x0700 | ('a' + rng() % 26));
  }
  const auto window_at = [&](int first) {
    Frame f = blank_frame(0x1F);
    for (int r = kTop; r <= kBottom; ++r) {
      put(f, 0, r, 0xB3, 0x01);
      for (int c = kLeft; c <= kRight; ++c) f.cells[r * kCols + c] = text[first + r - kTop][c - kLeft];
      put(f, 79, r, r - kTop == first % 16 ? 0xDB : 0xB0, 0x01);  // the bar's thumb moves
    }
    return f;
  };
  const std::size_t full = FrameWriter().update(window_at(0)).size();

  struct Step {
    int first;  // top line of the window
    std::size_t max_bytes;
  };
  const Step steps[] = {{1, full / 4},  {2, full / 4}, {1, full / 4}, {16, full},
                        {13, full / 2}, {0, full},     {384, full},   {383, full / 4}};
  FrameWriter w;
  VtScreen vt(kRows, kCols);
  vt.feed(w.update(window_at(0)));
  for (const Step& s : steps) {
    const Frame f = window_at(s.first);
    const std::string bytes = w.update(f);
    expect_only(bytes, Sequences{});
    vt.feed(bytes);
    ASSERT_NO_FATAL_FAILURE(expect_screen_is(vt, f)) << "window at line " << s.first;
    EXPECT_LT(bytes.size(), s.max_bytes) << "window at line " << s.first;
  }
}

// A framed window of prose scrolled by one line: the terminal moves the
// rows, and what is sent is the new line and the few frame cells the move
// put out of place, no row of the frame again.
TEST(FrameWriter, AScrollSendsTheNewLineAndLittleElse) {
  std::mt19937 rng(7);
  std::vector<std::string> lines(40);
  for (std::string& line : lines) {
    for (std::size_t n = 20 + rng() % 56; line.size() < n;)
      line += static_cast<char>(rng() % 5 ? 'a' + rng() % 26 : ' ');
  }
  const auto window_at = [&](int first) {
    Frame f = blank_frame(0x0F);
    for (int r = 7; r <= 22; ++r) {
      put(f, 0, r, 0xBA, 0x01);
      put_text(f, 1, r, lines[static_cast<std::size_t>(first + r - 7)], 0x0F);
      put(f, 79, r, 0xBA, 0x01);
    }
    return f;
  };
  FrameWriter w;
  VtScreen vt(kRows, kCols);
  vt.feed(w.update(window_at(0)));
  for (int first = 1; first <= 5; ++first) {
    const Frame f = window_at(first);
    const std::string bytes = w.update(f);
    vt.feed(bytes);
    ASSERT_NO_FATAL_FAILURE(expect_screen_is(vt, f)) << testing::PrintToString(bytes);
    EXPECT_LE(bytes.size(), lines[static_cast<std::size_t>(first + 15)].size() + 45)
        << testing::PrintToString(bytes);
    EXPECT_EQ(count_of(bytes, "\xE2\x95\x91"), 2u)
        << "only the new row's two sides: " << testing::PrintToString(bytes);
  }
}

// What the writer knows of the rows goes with what the terminal shows: a
// scroll right after a full repaint, after a frame of another size, or
// after a band moved is moved by the terminal as any other.
TEST(FrameWriter, AScrollAfterARepaintOrAChangeIsMovedToo) {
  std::mt19937 rng(11);
  std::vector<std::string> lines(30);
  for (std::string& line : lines) {
    for (std::size_t n = 30 + rng() % 46; line.size() < n;) line += static_cast<char>('a' + rng() % 26);
  }
  const auto window_at = [&](int first) {
    Frame f = blank_frame(0x0F);
    for (int r = 7; r <= 22; ++r) put_text(f, 1, r, lines[static_cast<std::size_t>(first + r - 7)], 0x0F);
    return f;
  };
  const auto small = [](Frame f) {
    f.rows = 20;
    f.cells.resize(20 * kCols);
    return f;
  };
  // Each from the window at line 5 to the window at line 10.
  const std::function<std::string(FrameWriter&)> to_line_10[] = {
      [&](FrameWriter& w) {
        w.invalidate();
        return w.update(window_at(10));
      },
      [&](FrameWriter& w) {
        std::string bytes = w.update(small(window_at(10)));
        return bytes + w.update(window_at(10));
      },
      [&](FrameWriter& w) { return w.update(window_at(10)); },
  };
  for (std::size_t i = 0; i < std::size(to_line_10); ++i) {
    FrameWriter w;
    VtScreen vt(kRows, kCols);
    vt.feed(w.update(window_at(4)));
    vt.feed(w.update(window_at(5)));  // a move: the writer knows the rows
    vt.feed(to_line_10[i](w));
    const Frame f = window_at(11);
    const std::string bytes = w.update(f);
    vt.feed(bytes);
    ASSERT_NO_FATAL_FAILURE(expect_screen_is(vt, f)) << i;
    EXPECT_LE(bytes.size(), lines[26].size() + 20) << i << ": " << testing::PrintToString(bytes);
  }
}

// A band scrolled again and again keeps its scroll region set between
// frames; a repaint sets the whole screen again, and so do the bytes for
// leaving the terminal.
TEST(FrameWriter, TheScrollRegionStaysUntilARepaintOrLeaving) {
  std::mt19937 rng(3);
  std::vector<std::string> lines(30);
  for (std::string& line : lines) {
    while (line.size() < 60) line += static_cast<char>('a' + rng() % 26);
  }
  const auto window_at = [&](int first) {
    Frame f = blank_frame(0x0F);
    for (int r = 5; r <= 20; ++r) put_text(f, 2, r, lines[static_cast<std::size_t>(first + r - 5)], 0x0F);
    return f;
  };
  FrameWriter w;
  VtScreen vt(kRows, kCols);
  vt.feed(w.update(window_at(0)));
  const std::string first = w.update(window_at(1));
  EXPECT_NE(first.find("\x1b[6;21r"), std::string::npos) << testing::PrintToString(first);
  EXPECT_EQ(first.find("\x1b[r"), std::string::npos) << "left set: " << testing::PrintToString(first);
  vt.feed(first);
  const std::string second = w.update(window_at(2));
  EXPECT_FALSE(std::regex_search(second, std::regex("\x1b\\[[0-9;]*r")))
      << "set already: " << testing::PrintToString(second);
  vt.feed(second);
  ASSERT_NO_FATAL_FAILURE(expect_screen_is(vt, window_at(2)));

  w.invalidate();
  const std::string repaint = w.update(window_at(2));
  EXPECT_EQ(repaint.rfind("\x1b[r", 0), 0u) << testing::PrintToString(repaint);

  vt.feed(FrameWriter::kLeave);  // the whole screen scrolls again: LF on row 21 moves on
  vt.feed("\x1b[21;1H\n");
  EXPECT_EQ(vt.cursor().row, 21);
}

// The shortest forms: a blank tail is erased, a run repeated, a blank run
// amid kept cells erased in place; without those sequences the cells are
// written, and the terminal shows the same.
TEST(FrameWriter, ErasesAndRepeatsWhereTheTerminalCan) {
  struct Case {
    const char* what;
    Sequences sequences;
    ColourMode mode;
    std::uint8_t attr;
    std::string_view must_have;  // in the bytes of the change
    std::size_t max_bytes;
  };
  const Case cases[] = {
      {"xterm", xterm(), ColourMode::Colours16, 0x1F, "\x1b[K", 16},
      {"linux: bright white in 8 colours, bold", linux_console(), ColourMode::Colours8, 0x0F, "\x1b[K", 16},
      {"bare", Sequences::bare(), ColourMode::Colours16, 0x1F, "", 200},
  };
  for (const Case& c : cases) {
    FrameWriter w({c.mode, "\x1b[?25h", "\x1b[?25l", c.sequences});
    VtScreen vt(kRows, kCols);
    Frame f = blank_frame(c.attr);
    put_text(f, 0, 5, std::string(kCols, 'q'), c.attr);
    vt.feed(w.update(f));
    put_text(f, 3, 5, std::string(kCols - 3, ' '), c.attr);  // the row's tail goes blank
    const std::string tail = w.update(f);
    vt.feed(tail);
    ASSERT_NO_FATAL_FAILURE(expect_screen_shows(vt, f, c.mode)) << c.what;
    EXPECT_LE(tail.size(), c.max_bytes) << c.what << ": " << testing::PrintToString(tail);
    if (!c.must_have.empty()) {
      EXPECT_NE(tail.find(c.must_have), std::string::npos) << c.what;
    }
    expect_only(tail, c.sequences);

    put_text(f, 0, 9, std::string(kCols, '\xCD'), c.attr);  // a double line across
    const std::string line = w.update(f);
    vt.feed(line);
    ASSERT_NO_FATAL_FAILURE(expect_screen_shows(vt, f, c.mode)) << c.what;
    if (c.sequences.rep) {
      EXPECT_LT(line.size(), 20u) << testing::PrintToString(line);
    } else {
      EXPECT_GE(line.size(), 3u * kCols) << "each glyph written";
    }
    expect_only(line, c.sequences);

    put_text(f, 10, 9, std::string(30, ' '), c.attr);  // a blank run amid the line
    const std::string gap = w.update(f);
    vt.feed(gap);
    ASSERT_NO_FATAL_FAILURE(expect_screen_shows(vt, f, c.mode)) << c.what;
    if (c.sequences.ech) {
      EXPECT_NE(gap.find("X"), std::string::npos) << testing::PrintToString(gap);
    }
    EXPECT_LE(gap.size(), c.sequences.ech ? 16u : 40u) << c.what << ": " << testing::PrintToString(gap);
  }
}

// Erasing fills with the pen's background only where the terminal has bce;
// elsewhere only the default pen erases (in colours: never), and the blanks
// are written.
TEST(FrameWriter, WithoutBceOnlyTheDefaultPenErases) {
  Sequences no_bce;
  no_bce.bce = false;
  {
    FrameWriter w({ColourMode::Colours16, "\x1b[?25h", "\x1b[?25l", no_bce});
    VtScreen vt(kRows, kCols);
    Frame f = blank_frame(0x1F);
    put_text(f, 0, 5, std::string(kCols, 'q'), 0x1F);
    vt.feed(w.update(f));
    put_text(f, 0, 5, std::string(kCols, ' '), 0x1F);
    const std::string bytes = w.update(f);
    EXPECT_EQ(bytes.find("\x1b[K"), std::string::npos) << testing::PrintToString(bytes);
    EXPECT_EQ(bytes.find('X'), std::string::npos) << testing::PrintToString(bytes);
    vt.feed(bytes);
    expect_screen_is(vt, f);
  }
  {
    FrameWriter w({ColourMode::Mono, "\x1b[?25h", "\x1b[?25l", no_bce});
    Frame f = blank_frame(0x07);
    put_text(f, 0, 5, std::string(kCols, 'q'), 0x07);
    w.update(f);
    put_text(f, 0, 5, std::string(kCols, ' '), 0x07);
    const std::string bytes = w.update(f);
    EXPECT_NE(bytes.find("\x1b[K"), std::string::npos)
        << "the default pen erases: " << testing::PrintToString(bytes);
  }
}

// Attribute changes: only what differs, or a reset when that is shorter.
TEST(FrameWriter, AttributeChangesAreTheShortest) {
  struct Case {
    ColourMode mode;
    std::uint8_t from, to;
    const char* sgr;  // the SGR the change sends
  };
  const Case cases[] = {
      {ColourMode::Colours16, 0x1F, 0x1E, "\x1b[93m"},  // the foreground alone
      {ColourMode::Colours16, 0x1F, 0x4F, "\x1b[41m"},  // the background alone
      {ColourMode::Colours16, 0x1F, 0x9F, "\x1b[5m"},   // blink on
      {ColourMode::Colours16, 0x9F, 0x1F, "\x1b[25m"},  // blink off, alone
      {ColourMode::Mono, 0x89, 0x07, "\x1b[m"},         // bold, underline and blink off: a reset
      {ColourMode::Mono, 0x8F, 0x0F, "\x1b[25m"},       // blink off, bold kept
  };
  for (const Case& c : cases) {
    FrameWriter w({c.mode});
    Frame f = blank_frame(0x07);
    put_text(f, 0, 3, "abcdefghij", c.from);
    w.update(f);
    put_text(f, 0, 3, "klnopqrstu", c.to);
    const std::string bytes = w.update(f);
    EXPECT_NE(bytes.find(std::string(c.sgr) + "klnopqrstu"), std::string::npos)
        << std::hex << int(c.from) << " to " << int(c.to) << ": " << testing::PrintToString(bytes);
    EXPECT_EQ(count_of(bytes, "m"), 1u) << testing::PrintToString(bytes);
  }
}

TEST(FrameWriter, CursorShowsOnlyWhenVisibleAndOnTheScreen) {
  FrameWriter w;
  VtScreen vt(kRows, kCols);
  Frame f = blank_frame();
  f.cursor_visible = true;
  f.cursor_col = 70;
  f.cursor_row = 20;
  vt.feed(w.update(f));
  EXPECT_TRUE(vt.cursor().visible);
  EXPECT_EQ(vt.cursor().col, 70);
  EXPECT_EQ(vt.cursor().row, 20);

  f.cursor_col = 5;  // a move alone is a cursor move and nothing else: to the column
  const std::string move = w.update(f);
  EXPECT_EQ(move, "\x1b[6G");

  f.cursor_visible = false;
  vt.feed(w.update(f));
  EXPECT_FALSE(vt.cursor().visible);

  f.cursor_visible = true;
  f.cursor_row = kRows;  // below the screen
  const std::string off = w.update(f);
  EXPECT_TRUE(off.empty()) << testing::PrintToString(off);
  vt.feed(off);
  EXPECT_FALSE(vt.cursor().visible);
}

TEST(FrameWriter, InvalidateAndNewGeometryRepaintInFull) {
  FrameWriter w;
  VtScreen vt(50, kCols);
  Frame f = blank_frame(0x1E);
  put(f, 0, 0, 'A', 0x1E);
  vt.feed(w.update(f));
  vt.feed("\x1b[H\x1b[2Jjunk");  // something else drew on the terminal
  w.invalidate();
  vt.feed(w.update(f));
  expect_screen_is(vt, f);

  Frame tall;
  tall.rows = 43;
  tall.cols = kCols;
  tall.cells.assign(43 * kCols, 0x2F00 | 'x');
  vt.feed(w.update(tall));
  expect_screen_is(vt, tall);
}

TEST(FrameWriter, NoticeIsCentredAndTheFrameComesBack) {
  {
    FrameWriter w;
    VtScreen vt(10, 40);
    vt.feed(w.notice(10, 40, "Needs 80 x 25"));
    EXPECT_EQ(vt.row_text(5), std::string(13, ' ') + "Needs 80 x 25");
    EXPECT_FALSE(vt.cursor().visible);
  }
  FrameWriter w;
  VtScreen vt(kRows, kCols);
  Frame f = blank_frame(0x1F);
  put_text(f, 0, 0, "first row", 0x1E);
  vt.feed(w.update(f));
  vt.feed(w.notice(kRows, kCols, "Please make the terminal larger"));
  EXPECT_TRUE(vt.contains("Please make the terminal larger"));
  vt.feed(w.update(f));  // in full: the writer knows nothing of what the notice left
  expect_screen_is(vt, f);
}

}  // namespace
