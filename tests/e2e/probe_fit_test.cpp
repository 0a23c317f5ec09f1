// The probe on terminals smaller than its screen: one row short it shows 24
// of the 25 rows and maps the mouse back to the screen's rows; smaller
// still, a notice that fits the terminal, and the keys typed meanwhile held
// until the screen can be seen. Also: no mouse pointer until the mouse is
// used.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "probe_session.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;

bool is_pointer(const testing_pc::VtScreen::Cell& c) { return c.bg == 7 && c.fg == 0; }

// Glyph rows 0 and 1 of the probe start with these (CP437 0x00 and 0x10).
constexpr const char* kRow1Glyph = "\u25BA";

TEST(ProbeFit, TinyTerminalNoticeFitsAndKeysWaitUntilTheScreenShows) {
  const fs::path made = fs::temp_directory_path() / ("quillpak-held-" + std::to_string(::getpid()));
  fs::remove(made);
  ProbeSession probe({}, {"--child", "touch '" + made.string() + "'"});
  ASSERT_TRUE(probe.ready());
  probe.term().resize(10, 20);
  ASSERT_TRUE(probe.term().wait_for_text("80 x 24. It is")) << probe.screen().text();
  const char* lines[] = {"Please make the", "terminal at least", "80 x 24. It is", "20 x 10."};
  int row = 0;
  for (const char* line : lines) {
    while (row < 10 && probe.screen().row_text(row).find(line) == std::string::npos) ++row;
    EXPECT_LT(row, 10) << "line \"" << line << "\" in order:\n" << probe.screen().text();
  }
  EXPECT_FALSE(probe.screen().contains("KEY"));

  probe.term().send(kCtrlR);  // would run the child, then a key
  probe.term().send("q");
  probe.term().pump(300);
  EXPECT_FALSE(fs::exists(made)) << "nothing acts while the screen cannot be seen";
  EXPECT_FALSE(probe.screen().contains("KEY"));

  probe.term().resize(25, 80);
  ASSERT_TRUE(probe.term().wait_for_text("KEY 1071 #2")) << probe.screen().text();
  EXPECT_TRUE(fs::exists(made)) << "the held keys went in, in order";
  EXPECT_TRUE(probe.screen().contains("CHILD status 0"));
  fs::remove(made);
}

TEST(ProbeFit, OneRowShortTheBlankBottomRowIsLeftOut) {
  PtyTerminal::Options o;
  o.rows = 24;
  ProbeSession probe(o);
  ASSERT_TRUE(probe.ready()) << probe.screen().text();
  EXPECT_EQ(probe.screen().cell(1, 0).text, "\u263A") << "glyph row 0 on top";
  EXPECT_EQ(probe.screen().row_text(kKeyRow), "KEY ---- #0");
  probe.term().mouse(10, 5, 35);
  EXPECT_TRUE(probe.term().wait_until([&] { return probe.mouse_line() == "MOUSE 80 40 0"; })) << probe.mouse_line();
  EXPECT_TRUE(probe.term().wait_until([&] { return is_pointer(probe.screen().cell(10, 5)); }));
}

// The visible cursor on the bottom row keeps it; the top row goes, and a
// terminal row is the screen row below it.
TEST(ProbeFit, OneRowShortTheCursorKeepsTheBottomRowAndTheMouseMapsBack) {
  PtyTerminal::Options o;
  o.rows = 24;
  ProbeSession probe(o, {"--cursor-row", "24"});
  ASSERT_TRUE(probe.ready()) << probe.screen().text();
  EXPECT_EQ(probe.screen().cell(0, 0).text, kRow1Glyph) << "glyph row 1 on top";
  EXPECT_EQ(probe.screen().row_text(kKeyRow - 1), "KEY ---- #0");
  ASSERT_TRUE(probe.term().wait_until([&] { return probe.screen().cursor().visible; }));
  EXPECT_EQ(probe.screen().cursor().row, 23);
  EXPECT_EQ(probe.screen().cursor().col, kCursorCol);

  probe.term().mouse(10, 5, 35);
  EXPECT_TRUE(probe.term().wait_for_text("MOUSE 80 48 0")) << probe.screen().text();
  EXPECT_TRUE(probe.term().wait_until([&] { return is_pointer(probe.screen().cell(10, 5)); }))
      << "the pointer where the mouse is";
}

TEST(ProbeFit, NoPointerUntilTheMouseIsUsed) {
  ProbeSession probe;
  ASSERT_TRUE(probe.ready());
  probe.term().pump(100);
  // The driver starts in the middle of the screen, where the probe has blanks.
  EXPECT_FALSE(is_pointer(probe.screen().cell(40, 12))) << "no inverted cell at start";
  probe.term().mouse(41, 12, 35);
  EXPECT_TRUE(probe.term().wait_until([&] { return is_pointer(probe.screen().cell(41, 12)); }));
  EXPECT_FALSE(is_pointer(probe.screen().cell(40, 12)));
}

}  // namespace
}  // namespace e2e
