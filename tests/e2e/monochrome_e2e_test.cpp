// The program on a terminal without colours (NO_COLOR set, or an entry with
// fewer than 8 colours as a VT100's): the menu's highlight, the list
// marker, the input field and the scroll bar's thumb still stand out, in
// the renditions the emulator shows, and no colour is sent; a VT100 gets
// none of the sequences its entry lacks.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <regex>
#include <string>
#include <tuple>

#include "support/programs.hpp"
#include "support/pty_terminal.hpp"
#include "tools/packet/packet_builder.hpp"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using testing_pc::PtyTerminal;
using testing_pc::VtScreen;

constexpr auto kWait = 10s;
constexpr const char* kReadDesc = " Read Messages From A Bulletin Board System ";
constexpr const char* kExitDesc = " Quit Quillpak To DOS ";
constexpr const char* kConfDesc = " Configure Quillpak For Use On Your System ";
constexpr const char* kThumb = "\xE2\x96\x93";  // the scroll bar's thumb
constexpr const char* kTrack = "\xE2\x96\x91";

struct NoColours {
  const char* name;
  const char* term;
  bool no_color;
};

void PrintTo(const NoColours& n, std::ostream* os) { *os << n.name; }

// What a cell looks like without colours.
auto rendition(const VtScreen::Cell& c) { return std::make_tuple(c.bold, c.underline, c.reverse, c.blink); }

class MonochromeE2e : public testing::TestWithParam<NoColours> {
 protected:
  void SetUp() override {
    std::string name = testing::UnitTest::GetInstance()->current_test_info()->name();
    for (char& ch : name) ch = ch == '/' ? '-' : ch;
    dir_ = fs::temp_directory_path() / ("quillpak-mono-e2e-" + std::to_string(::getpid()) + "-" + name);
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "packets");
  }
  void TearDown() override { fs::remove_all(dir_); }

  std::unique_ptr<PtyTerminal> start(const fs::path& cfg) {
    PtyTerminal::Options o;
    o.term = GetParam().term;
    o.env = {"QUILLPAK_CFG=" + cfg.string(), GetParam().no_color ? "NO_COLOR=1" : "NO_COLOR"};
    o.cwd = dir_.string();
    return std::make_unique<PtyTerminal>(std::vector<std::string>{testing_pc::quillpak_path()}, o);
  }
  std::unique_ptr<PtyTerminal> start_at_menu() {
    auto t = start(dir_ / "none.cfg");
    EXPECT_TRUE(t->wait_for_text("OFF-LINE Mail Reader For", kWait)) << t->screen().text();
    t->send(" ");
    EXPECT_TRUE(t->wait_for_text(kReadDesc, kWait)) << t->screen().text();
    return t;
  }
  // The first cell showing `glyph`, row by row; {-1, -1} when none.
  static std::pair<int, int> find(const VtScreen& s, std::string_view glyph) {
    for (int r = 0; r < s.rows(); ++r) {
      for (int c = 0; c < s.cols(); ++c) {
        if (s.cell(c, r).text == glyph) return {c, r};
      }
    }
    return {-1, -1};
  }
  static void expect_no_colour(const VtScreen& s) {
    for (int r = 0; r < s.rows(); ++r) {
      for (int c = 0; c < s.cols(); ++c) {
        ASSERT_EQ(s.cell(c, r).fg, -1) << c << "," << r;
        ASSERT_EQ(s.cell(c, r).bg, -1) << c << "," << r;
      }
    }
  }

  fs::path dir_;
};

TEST_P(MonochromeE2e, TheMenuHighlightStandsOut) {
  auto t = start_at_menu();
  const VtScreen& s = t->screen();
  // READ MESSAGES (from column 1) is highlighted, EXIT TO DOS (from 20) and
  // INFORMATION (from 45) are not.
  EXPECT_NE(rendition(s.cell(2, 1)), rendition(s.cell(22, 1))) << s.text();
  EXPECT_EQ(rendition(s.cell(22, 1)), rendition(s.cell(48, 1)));
  EXPECT_TRUE(s.cell(20, 3).reverse) << "the description on its bar";
  expect_no_colour(s);

  t->send("\x1b[C");
  ASSERT_TRUE(t->wait_for_text(kExitDesc, kWait));
  ASSERT_TRUE(t->wait_until([&] { return rendition(s.cell(22, 1)) != rendition(s.cell(48, 1)); }, kWait))
      << "the highlight moved to EXIT TO DOS";
  EXPECT_EQ(rendition(s.cell(2, 1)), rendition(s.cell(48, 1)));
}

TEST_P(MonochromeE2e, TheInputFieldShows) {
  auto t = start_at_menu();
  t->send("\x1b[D");
  ASSERT_TRUE(t->wait_for_text(kConfDesc, kWait));
  t->send("\r");
  ASSERT_TRUE(t->wait_for_text("Directory Where Your Mail Packets Reside", kWait)) << t->screen().text();
  t->send("ab");
  ASSERT_TRUE(
      t->wait_until([&] { return t->screen().cursor().visible && t->screen().cursor().col == 3; }, kWait));
  const VtScreen& s = t->screen();
  const int row = s.cursor().row;
  EXPECT_EQ(s.cell(1, row).text, "a");
  EXPECT_EQ(s.cell(2, row).text, "b");
  for (int c = 1; c <= 10; ++c) EXPECT_TRUE(s.cell(c, row).reverse) << "the field at column " << c;
  EXPECT_NE(rendition(s.cell(1, row)), rendition(s.cell(1, row - 2))) << "apart from the prompt above it";
  EXPECT_FALSE(s.cell(72, row).reverse) << "the field ends after its 70 columns";
  expect_no_colour(s);
}

TEST_P(MonochromeE2e, TheListMarkerAndTheThumbShow) {
  std::string description = "sub Main Board\ntitle: A long one\nfrom: The Sysop\ndate: 12/31/91 09:00\n";
  for (int i = 1; i <= 40; ++i) description += "|Line " + std::to_string(i) + " of the text\n";
  description += "end\ntitle: Second\nfrom: Marge Inlet\ndate: 01/02/92 18:30\n|The second message.\nend\n";
  ASSERT_TRUE(
      packet::write_zip((dir_ / "packets" / "MAIL.QZ1").string(),
                        {{"tidepost.msg", packet::message_file(packet::parse_description(description))}}));
  std::ofstream(dir_ / "quillpak.cfg", std::ios::binary)
      << (dir_ / "packets").string() << "/\r\nN\r\nvi %1\r\n";

  auto t = start(dir_ / "quillpak.cfg");
  ASSERT_TRUE(t->wait_for_text("OFF-LINE Mail Reader For", kWait)) << t->screen().text();
  t->send(" ");
  ASSERT_TRUE(t->wait_for_text(kReadDesc, kWait));
  t->send("\r");
  ASSERT_TRUE(t->wait_for_text("MAIL.QZ1", kWait)) << t->screen().text();
  t->send("\r");
  ASSERT_TRUE(t->wait_for_text("Line 1 of the text", kWait)) << t->screen().text();
  const VtScreen& s = t->screen();

  ASSERT_TRUE(t->wait_until([&] { return find(s, kThumb).first >= 0; }, kWait)) << s.text();
  const auto [thumb_col, thumb_row] = find(s, kThumb);
  EXPECT_EQ(s.cell(thumb_col, thumb_row + 1).text, kTrack) << "the track below the thumb";
  expect_no_colour(s);

  // Lines scrolled down and up; a VT100 has neither erasing nor repeating
  // characters, column or row addressing, nor scrolling by a count: none
  // of those is sent.
  for (int i = 0; i < 3; ++i) t->send("\x1bOB");
  ASSERT_TRUE(
      t->wait_until([&] { return s.row_text(8).find("Line 4 of the text") != std::string::npos; }, kWait))
      << s.text();
  t->send("\x1bOA");
  ASSERT_TRUE(
      t->wait_until([&] { return s.row_text(8).find("Line 3 of the text") != std::string::npos; }, kWait))
      << s.text();
  if (std::string_view(GetParam().term) == "vt100") {
    std::smatch m;
    const std::string out = t->output_since_mark();
    EXPECT_FALSE(std::regex_search(out, m, std::regex("\x1b\\[[0-9;]*[XbGdSTLM]")))
        << testing::PrintToString(m.str());
  }

  t->send("\x1bOQ");  // F2: the title list, its first row marked
  ASSERT_TRUE(t->wait_for_text("*  1/  2: A long one", kWait)) << s.text();
  const auto [mark_col, mark_row] = find(s, "*");
  ASSERT_GE(mark_col, 0);
  EXPECT_NE(rendition(s.cell(mark_col, mark_row)), rendition(s.cell(mark_col + 3, mark_row)))
      << "the marker apart from the title";
  expect_no_colour(s);
}

INSTANTIATE_TEST_SUITE_P(Terminals, MonochromeE2e,
                         testing::Values(NoColours{"no_color", "xterm-256color", true},
                                         NoColours{"vt100", "vt100", false}),
                         [](const testing::TestParamInfo<NoColours>& i) {
                           return std::string(i.param.name);
                         });

}  // namespace
