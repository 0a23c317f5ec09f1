// The program in a real terminal emulator: title, menu, keys, mouse, the
// information and options screens, and the farewell after exit.
#include <gtest/gtest.h>

#include <sys/wait.h>

#include <memory>
#include <optional>
#include <string>

#include "support/command.hpp"
#include "support/files.hpp"
#include "support/program_test.hpp"
#include "support/programs.hpp"

namespace {

using namespace testing_pc;

constexpr const char* kReadDesc = " Read Messages From A Bulletin Board System ";
constexpr const char* kExitDesc = " Quit Quillpak To DOS ";
constexpr const char* kInfoDesc = " Information About Quillpak and The Author ";
constexpr const char* kConfDesc = " Configure Quillpak For Use On Your System ";
constexpr std::string_view kLeftKey = keys::kLeftCsi;
constexpr std::string_view kRightKey = keys::kRightCsi;

class SpineE2e : public ProgramTest {
 protected:
  // Up to the main menu: the title, then a key.
  std::unique_ptr<PtyTerminal> start_at_menu() {
    auto t = start();
    EXPECT_TRUE(t->wait_for_text("OFF-LINE Mail Reader For"));
    t->send(" ");
    EXPECT_TRUE(t->wait_for_text(" MAIN MENU "));
    EXPECT_TRUE(t->wait_for_text(kReadDesc));
    return t;
  }
  static bool shows(PtyTerminal& t, std::string_view text) { return t.wait_for_text(text); }
  // Ends through EXIT TO DOS from item `from`; the wait status.
  static std::optional<int> exit_from(PtyTerminal& t, int from) {
    for (int i = from; i < 2; ++i) t.send(kRightKey);
    for (int i = from; i > 2; --i) t.send(kLeftKey);
    EXPECT_TRUE(t.wait_for_text(kExitDesc));
    t.send("\r");
    return t.wait_exit();
  }
};

bool exited_with(const std::optional<int>& status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

TEST_F(SpineE2e, TitleThenMenu) {
  auto t = start();
  ASSERT_TRUE(t->started());
  ASSERT_TRUE(t->wait_for_text("Quillpak v3.0"));
  EXPECT_TRUE(t->screen().altscreen());
  EXPECT_TRUE(t->screen().contains("Kelp BBS v4.2x Systems"));
  EXPECT_FALSE(t->screen().contains("MAIN MENU"));
  EXPECT_FALSE(t->screen().cursor().visible);
  t->send("x");
  ASSERT_TRUE(t->wait_for_text(" INSTRUCTIONS "));
  ASSERT_TRUE(t->wait_for_text(kReadDesc));
  EXPECT_NE(t->screen().row_text(1).find(" READ MESSAGES "), std::string::npos);
  EXPECT_EQ(t->screen().cell(2, 1).fg, 6) << "highlighted in cyan";
  EXPECT_EQ(t->screen().cell(21, 1).fg, 1) << "the others in red";
  EXPECT_TRUE(exited_with(exit_from(*t, 1), 0));
}

TEST_F(SpineE2e, ArrowsWrapAndCapitalKAndM) {
  auto t = start_at_menu();
  t->send(kLeftKey);
  EXPECT_TRUE(shows(*t, kConfDesc)) << "left from the first wraps to the last";
  t->send(kRightKey);
  EXPECT_TRUE(shows(*t, kReadDesc)) << "right from the last wraps to the first";
  t->send("K");
  EXPECT_TRUE(shows(*t, kConfDesc));
  t->send("M");
  EXPECT_TRUE(shows(*t, kReadDesc));
  t->send("k");  // nothing; the M after it proves where the highlight stood
  t->send("M");
  EXPECT_TRUE(shows(*t, kExitDesc));
  t->send("\r");
  EXPECT_TRUE(exited_with(t->wait_exit(), 0));
}

TEST_F(SpineE2e, InformationBox) {
  auto t = start_at_menu();
  t->send(kRightKey);
  t->send(kRightKey);
  ASSERT_TRUE(shows(*t, kInfoDesc));
  t->send("\r");
  ASSERT_TRUE(shows(*t, " AUTHOR INFORMATION "));
  EXPECT_TRUE(t->screen().contains("An Off-Line Mail Reader"));
  t->send("\r");
  ASSERT_TRUE(t->wait_until([&] { return !t->screen().contains("AUTHOR INFORMATION"); }));
  EXPECT_TRUE(t->screen().contains(kInfoDesc));
  EXPECT_TRUE(exited_with(exit_from(*t, 3), 0));
}

TEST_F(SpineE2e, OptionsRoundTripThroughTheFile) {
  {
    auto t = start_at_menu();
    t->send(kLeftKey);
    ASSERT_TRUE(shows(*t, kConfDesc));
    t->send("\r");
    ASSERT_TRUE(shows(*t, "Directory Where Your Mail Packets Reside"));
    t->send("/tmp/packets/\r");
    ASSERT_TRUE(shows(*t, "Delete Packet After Reading? (Y/N)")) << t->screen().text();
    t->send("Y\r");
    ASSERT_TRUE(shows(*t, "Text Editor Command-Line."));
    t->send("vi %1\r");
    ASSERT_TRUE(t->wait_until([&] { return !t->screen().contains("CONFIGURATION OPTIONS"); }));
    EXPECT_TRUE(shows(*t, kConfDesc));
    EXPECT_TRUE(exited_with(exit_from(*t, 4), 0));
  }
  EXPECT_EQ(read_file(config()), "/tmp/packets/\r\r\nY\r\nvi %1\r\r\n");

  auto again = start();
  EXPECT_TRUE(again->wait_for_text("READING QUILLPAK.CFG FOR USER DEFAULTS..."));
  EXPECT_TRUE(again->wait_for_text("OFF-LINE Mail Reader For"));
  again->send(" ");
  ASSERT_TRUE(again->wait_for_text(kReadDesc));
  EXPECT_TRUE(exited_with(exit_from(*again, 1), 0));
  EXPECT_EQ(read_file(config()), "/tmp/packets/\r\r\nY\r\nvi %1\r\r\n");
}

TEST_F(SpineE2e, ExitLeavesTheFarewellOnTheNormalScreen) {
  auto t = start_at_menu();
  const std::optional<int> status = exit_from(*t, 1);
  ASSERT_TRUE(exited_with(status, 0));
  EXPECT_FALSE(t->screen().altscreen());
  EXPECT_TRUE(t->screen().contains("Thanks for using Quillpak."));
  EXPECT_TRUE(t->screen().contains("Please Send Any Complaints or Contributions To:"));
  EXPECT_FALSE(t->screen().contains("MAIN MENU"));
}

TEST_F(SpineE2e, ThePointerHighlightsAndAClickAnywhereChooses) {
  auto t = start();
  ASSERT_TRUE(t->wait_for_text("OFF-LINE Mail Reader For"));
  t->mouse(40, 20, 0);
  t->mouse(40, 20, 0, /*release=*/true);
  ASSERT_TRUE(t->wait_for_text(kReadDesc)) << "a click leaves the title\n" << t->screen().text();
  t->mouse(50, 1, 35);  // motion, no button
  EXPECT_TRUE(shows(*t, kInfoDesc));
  t->mouse(25, 0, 35);
  EXPECT_TRUE(shows(*t, kExitDesc));
  t->mouse(77, 1, 35);  // past the last item: no change
  t->mouse(60, 12, 35);
  t->mouse(60, 12, 0);
  t->mouse(60, 12, 0, /*release=*/true);
  EXPECT_TRUE(exited_with(t->wait_exit(), 0)) << t->screen().text();
  EXPECT_TRUE(t->screen().contains("Thanks for using Quillpak."));
}

TEST_F(SpineE2e, HelpAndVersionWithoutATerminal) {
  for (const char* arg : {"--help", "--version"}) {
    EXPECT_EQ(run_command({quillpak_path(), arg}, dir()).status, 0) << arg;
  }
  EXPECT_EQ(run_command({quillpak_path()}, dir()).status, 2) << "not a terminal";
}

}  // namespace
