// What the probe's screen looks like in a real terminal emulator: glyphs,
// colours, blink, cursor, mouse pointer and position, bytes per change, and
// the notice on a terminal too small.
#include <gtest/gtest.h>

#include "platform/pc/cp437.hpp"
#include "probe_session.hpp"

namespace e2e {
namespace {

using testing_pc::VtScreen;

int ansi_index(int pc_colour) {
  constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};
  return kAnsi[pc_colour & 7] + (pc_colour & 8);
}

std::string glyph(const VtScreen::Cell& c) { return c.text.empty() ? " " : c.text; }

TEST(ProbeScreen, EveryCp437GlyphShowsAsItsUnicodeCharacter) {
  ProbeSession probe;
  ASSERT_TRUE(probe.ready());
  for (int b = 0; b < 256; ++b) {
    const VtScreen::Cell c = probe.screen().cell(b % 16, b / 16);
    EXPECT_EQ(glyph(c), testing_pc::utf8(pc::cp437_to_unicode(static_cast<std::uint8_t>(b))))
        << "byte " << b;
  }
}

TEST(ProbeScreen, ColoursAndBlinkReachTheTerminal) {
  ProbeSession probe;
  ASSERT_TRUE(probe.ready());
  for (int attr = 0; attr < 256; ++attr) {
    const VtScreen::Cell c = probe.screen().cell(20 + attr % 16, attr / 16);
    EXPECT_EQ(c.fg, ansi_index(attr & 15)) << "attribute " << attr;
    EXPECT_EQ(c.bg, ansi_index((attr >> 4) & 7)) << "attribute " << attr;
    EXPECT_EQ(c.blink, (attr & 0x80) != 0) << "attribute " << attr;
  }
}

TEST(ProbeScreen, NoColorGivesMonochrome) {
  PtyTerminal::Options o;
  o.env = {"NO_COLOR=1"};
  ProbeSession probe(o);
  ASSERT_TRUE(probe.ready());
  const VtScreen::Cell reverse = probe.screen().cell(20 + 0, 7);   // attribute 70h
  const VtScreen::Cell intense = probe.screen().cell(20 + 15, 0);  // attribute 0Fh
  EXPECT_TRUE(reverse.reverse);
  EXPECT_EQ(reverse.bg, -1);
  EXPECT_TRUE(intense.bold);
  EXPECT_EQ(intense.fg, -1);
}

TEST(ProbeScreen, CursorShowsOnlyWhenVisible) {
  ProbeSession probe;
  ASSERT_TRUE(probe.ready());
  ASSERT_TRUE(probe.term().wait_until([&] { return probe.screen().cursor().visible; }));
  EXPECT_EQ(probe.screen().cursor().col, kCursorCol);
  EXPECT_EQ(probe.screen().cursor().row, kCursorRow);
  probe.key(kCtrlV);
  EXPECT_TRUE(probe.term().wait_until([&] { return !probe.screen().cursor().visible; }));
  probe.key(kCtrlV);
  EXPECT_TRUE(probe.term().wait_until([&] { return probe.screen().cursor().visible; }));
  EXPECT_EQ(probe.screen().cursor().col, kCursorCol);
  EXPECT_EQ(probe.screen().cursor().row, kCursorRow);
}

TEST(ProbeScreen, MouseReportsMoveTheDriverAndThePointer) {
  ProbeSession probe;
  ASSERT_TRUE(probe.ready());
  EXPECT_EQ(probe.screen().mouse_mode(), 3) << "any-motion tracking";
  auto mouse_is = [&](const std::string& want) {
    return probe.term().wait_until([&] { return probe.mouse_line() == want; });
  };
  probe.term().mouse(10, 5, 0);
  EXPECT_TRUE(mouse_is("MOUSE 80 40 1")) << probe.mouse_line();
  probe.term().mouse(10, 5, 0, true);
  EXPECT_TRUE(mouse_is("MOUSE 80 40 0")) << probe.mouse_line();
  probe.term().mouse(50, 20, 35);  // motion, nothing held
  EXPECT_TRUE(mouse_is("MOUSE 400 160 0")) << probe.mouse_line();
  probe.term().mouse(50, 20, 2);
  EXPECT_TRUE(mouse_is("MOUSE 400 160 2")) << probe.mouse_line();
  probe.term().mouse(51, 20, 34);  // drag with the right button
  EXPECT_TRUE(mouse_is("MOUSE 408 160 2")) << probe.mouse_line();
  probe.term().mouse(51, 20, 2, true);
  EXPECT_TRUE(mouse_is("MOUSE 408 160 0")) << probe.mouse_line();

  // The pointer is the cell with its attribute XOR 77h: 07h shows as 70h.
  EXPECT_TRUE(probe.term().wait_until([&] { return probe.screen().cell(51, 20).bg == 7; }));
  EXPECT_EQ(probe.screen().cell(51, 20).fg, 0);
  EXPECT_EQ(probe.screen().cell(50, 20).bg, 0) << "the old cell is itself again";
}

TEST(ProbeScreen, SmallChangesSendFewBytes) {
  ProbeSession probe;
  ASSERT_TRUE(probe.ready());
  probe.term().pump(50);
  probe.term().mark();
  probe.term().send(kCtrlO);  // flips one cell
  ASSERT_TRUE(probe.term().wait_until([&] { return probe.screen().cell(kFlipCol, kFlipRow).text == "O"; }));
  probe.term().pump(50);
  EXPECT_LT(probe.term().bytes_since_mark(), 64u)
      << testing::PrintToString(probe.term().output_since_mark());

  probe.term().mark();
  EXPECT_EQ(probe.key("q"), "1071");  // a key rewrites a few cells of one line
  probe.term().pump(50);
  EXPECT_LT(probe.term().bytes_since_mark(), 64u)
      << testing::PrintToString(probe.term().output_since_mark());
}

TEST(ProbeScreen, SmallTerminalShowsANoticeUntilItGrows) {
  ProbeSession probe;
  ASSERT_TRUE(probe.ready());
  probe.term().resize(20, 60);
  ASSERT_TRUE(probe.term().wait_for_text("at least 80 x 24")) << probe.screen().text();
  EXPECT_FALSE(probe.screen().contains("KEY")) << "no broken screen beside the notice";
  // Keys still count while the notice shows.
  probe.term().send("q");
  probe.term().resize(25, 80);
  ASSERT_TRUE(probe.term().wait_for_text("KEY 1071 #1")) << probe.screen().text();
  EXPECT_FALSE(probe.screen().contains("at least"));
  EXPECT_EQ(glyph(probe.screen().cell(1, 0)), "\u263A");
}

}  // namespace
}  // namespace e2e
