// The program in an 80 x 24 terminal: 24 of its 25 rows, chosen so that
// nothing the user must read or type into is hidden: the title, the menu,
// the reader with its hint line, an option prompt; and the mouse pointer
// where the mouse is.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <string>

#include "support/program_test.hpp"

namespace {

using namespace testing_pc;

// The menu's descriptions of its items.
constexpr const char* kReadDesc = " Read Messages From A Bulletin Board System ";
constexpr const char* kConfDesc = " Configure Quillpak For Use On Your System ";
constexpr const char* kExitDesc = " Quit Quillpak To DOS ";
constexpr std::chrono::seconds kWait{10};

const char kMessages[] = R"(sub Main Board
title: First of two
from: The Sysop
date: 12/31/91 09:00
|The first message.
end
title: Second of two
from: Marge Inlet
date: 01/02/92 18:30
|The second message.
end
)";

class Reader24Rows : public ProgramTest {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(dir() / "packets");
    ASSERT_TRUE(write_packet(dir() / "packets" / "MAIL.QZ1", kMessages));
    write_config(packets(), "N", "true %1");
  }
  std::string packets() const { return (dir() / "packets").string() + "/"; }
  static bool row_has(const PtyTerminal& t, int r, std::string_view text) {
    return t.screen().row_text(r).find(text) != std::string::npos;
  }
  static bool wait_row(PtyTerminal& t, int r, std::string_view text) {
    return t.wait_until([&] { return row_has(t, r, text); }, kWait);
  }
};

TEST_F(Reader24Rows, TitleMenuReaderAndAPromptAllShow) {
  PtyTerminal::Options o;
  o.rows = 24;
  auto t = start({}, o);
  // The title: blank rows at both edges, the bottom one goes.
  ASSERT_TRUE(wait_row(*t, 9, "OFF-LINE Mail Reader For")) << t->screen().text();
  EXPECT_FALSE(t->screen().contains("Please make the terminal"));

  // The menu: a border at both edges, the bottom one (the version) goes.
  t->send(keys::kSpace);
  ASSERT_TRUE(t->wait_for_text(kReadDesc, kWait)) << t->screen().text();
  EXPECT_TRUE(row_has(*t, 0, " MAIN MENU ")) << t->screen().text();
  EXPECT_TRUE(row_has(*t, 1, " READ MESSAGES ")) << t->screen().text();
  EXPECT_TRUE(row_has(*t, 3, kReadDesc));
  EXPECT_TRUE(row_has(*t, 17, " INSTRUCTIONS "));
  EXPECT_TRUE(row_has(*t, 22, "installation and operating instructions."));
  EXPECT_FALSE(t->screen().contains("Quillpak v3.0")) << "the bottom border is left out";

  // The reader: its top border goes, the hint line stays on the last row.
  t->send(keys::kEnter);
  ASSERT_TRUE(t->wait_for_text(" Select Packet to Read/ ESC to Abort ", kWait)) << t->screen().text();
  t->send(keys::kEnter);
  ASSERT_TRUE(wait_row(*t, 23, "Use Arrow Keys To Scroll")) << t->screen().text();
  EXPECT_TRUE(row_has(*t, 0, "Sub Name: Main Board")) << t->screen().text();
  EXPECT_TRUE(row_has(*t, 1, "1/2: First of two"));
  EXPECT_TRUE(row_has(*t, 4, " Press H For HELP "));
  EXPECT_TRUE(row_has(*t, 7, "The first message."));
  EXPECT_FALSE(t->screen().contains("(C)1991")) << "the caption's border is left out";
  EXPECT_EQ(t->screen().cell(12, 23).bg, 4) << "hint line on blue";

  // The pointer is drawn where the mouse reports it: a terminal row is the
  // screen row below it.
  t->mouse(40, 12, 35);
  EXPECT_TRUE(t->wait_until([&] { return t->screen().cell(40, 12).bg == 7; }, kWait)) << "pointer at (40, 12)";
  EXPECT_NE(t->screen().cell(40, 11).bg, 7);
  EXPECT_NE(t->screen().cell(40, 13).bg, 7);

  t->send(keys::kEnter);
  ASSERT_TRUE(wait_row(*t, 1, "2/2: Second of two")) << t->screen().text();
  EXPECT_TRUE(row_has(*t, 23, "Use Arrow Keys To Scroll"));
  t->send("q");
  ASSERT_TRUE(t->wait_for_text(" MAIN MENU ", kWait)) << t->screen().text();

  // An option prompt: typed text shows in its field, where the cursor is.
  t->send(keys::kLeftCsi);
  ASSERT_TRUE(t->wait_for_text(kConfDesc, kWait));
  t->send(keys::kEnter);
  ASSERT_TRUE(t->wait_for_text("Directory Where Your Mail Packets Reside", kWait)) << t->screen().text();
  t->send("/tmp");
  ASSERT_TRUE(t->wait_until([&] { return t->screen().cursor().visible && row_has(*t, t->screen().cursor().row, "/tmp"); },
                            kWait))
      << t->screen().text();
  t->send(packets().substr(4) + "\r");
  ASSERT_TRUE(t->wait_for_text("Delete Packet After Reading? (Y/N)", kWait)) << t->screen().text();
  t->send("N\r");
  ASSERT_TRUE(t->wait_for_text("Text Editor Command-Line.", kWait)) << t->screen().text();
  t->send("true %1\r");
  ASSERT_TRUE(t->wait_until([&] { return !t->screen().contains("CONFIGURATION OPTIONS"); }, kWait));

  t->send(keys::kLeftCsi);
  t->send(keys::kLeftCsi);
  ASSERT_TRUE(t->wait_for_text(kExitDesc, kWait)) << t->screen().text();
  t->send(keys::kEnter);
  const auto status = t->wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
}

}  // namespace
