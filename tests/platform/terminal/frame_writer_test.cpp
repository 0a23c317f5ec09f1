#include "platform/terminal/frame_writer.hpp"

#include <gtest/gtest.h>

#include <random>

#include "platform/pc/cp437.hpp"
#include "support/vt_screen.hpp"

namespace {

using pc::ColourMode;
using pc::Frame;
using pc::FrameWriter;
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

// Bytes the writer sends must never hold a control byte other than the ESC
// that starts its own CSI sequences.
void expect_only_csi(const std::string& bytes) {
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b == 0x1B) {
      ASSERT_LT(i + 1, bytes.size());
      ASSERT_EQ(bytes[i + 1], '[') << "at " << i;
    } else {
      ASSERT_FALSE(b < 0x20 || b == 0x7F) << "control byte " << int(b) << " at " << i;
    }
  }
}

TEST(FrameWriter, EveryGlyphAndAttributeShowsAsItself) {
  Frame f = blank_frame();
  // All 256 characters (control bytes included) in all 256 attributes.
  for (int i = 0; i < 256 * 7; ++i) {
    put(f, i % kCols, i / kCols, static_cast<std::uint8_t>(i & 0xFF), static_cast<std::uint8_t>((i / 7) & 0xFF));
  }
  FrameWriter w;
  VtScreen vt(kRows, kCols);
  const std::string bytes = w.update(f);
  expect_only_csi(bytes);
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
      {0x1F, false, true, false, false, false},   // white on blue: the foreground is brighter
      {0x30, true, false, false, false, false},   // black on cyan
      {0x4E, false, true, false, false, false},   // yellow on red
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

TEST(FrameWriter, RandomChangesKeepTheTerminalExact) {
  std::mt19937 rng(1234);
  FrameWriter w;
  VtScreen vt(kRows, kCols);
  Frame f = blank_frame();
  vt.feed(w.update(f));
  for (int round = 0; round < 60; ++round) {
    const int changes = 1 + static_cast<int>(rng() % 200);
    for (int i = 0; i < changes; ++i) {
      put(f, static_cast<int>(rng() % kCols), static_cast<int>(rng() % kRows),
          static_cast<std::uint8_t>(rng()), static_cast<std::uint8_t>(rng()));
    }
    f.cursor_visible = rng() % 2;
    f.cursor_col = static_cast<int>(rng() % kCols);
    f.cursor_row = static_cast<int>(rng() % kRows);
    const std::string bytes = w.update(f);
    expect_only_csi(bytes);
    vt.feed(bytes);
    ASSERT_NO_FATAL_FAILURE(expect_screen_is(vt, f)) << "round " << round;
    EXPECT_EQ(vt.cursor().visible, f.cursor_visible);
    if (f.cursor_visible) {
      EXPECT_EQ(vt.cursor().col, f.cursor_col);
      EXPECT_EQ(vt.cursor().row, f.cursor_row);
    }
  }
}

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
    int first;            // top line of the window
    std::size_t max_bytes;
  };
  const Step steps[] = {{1, full / 4}, {2, full / 4}, {1, full / 4}, {16, full}, {13, full / 2},
                        {0, full}, {384, full}, {383, full / 4}};
  FrameWriter w;
  VtScreen vt(kRows, kCols);
  vt.feed(w.update(window_at(0)));
  for (const Step& s : steps) {
    const Frame f = window_at(s.first);
    const std::string bytes = w.update(f);
    expect_only_csi(bytes);
    vt.feed(bytes);
    ASSERT_NO_FATAL_FAILURE(expect_screen_is(vt, f)) << "window at line " << s.first;
    EXPECT_LT(bytes.size(), s.max_bytes) << "window at line " << s.first;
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

  f.cursor_col = 5;  // a move alone is a cursor position and nothing else
  const std::string move = w.update(f);
  EXPECT_EQ(move, "\x1b[21;6H");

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
  FrameWriter w;
  VtScreen vt(10, 40);
  Frame f = blank_frame();
  put(f, 0, 0, 'A', 0x07);
  vt.feed(w.update(f));
  vt.feed(w.notice(10, 40, "Needs 80 x 25"));
  EXPECT_EQ(vt.row_text(5), std::string(13, ' ') + "Needs 80 x 25");
  EXPECT_FALSE(vt.cursor().visible);
  const std::string again = w.update(f);
  EXPECT_GT(again.size(), 2000u) << "a full repaint after the notice";
}

}  // namespace
