// The reader's added features in a real terminal emulator: quillpak PACKET,
// / and n through later subs, S and the file's bytes, the mouse wheel; and
// the command line's answers and statuses (no terminal needed for those).
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/command.hpp"
#include "support/files.hpp"
#include "support/program_test.hpp"
#include "support/programs.hpp"
#include "tools/packet/packet_builder.hpp"

namespace fs = std::filesystem;

namespace {

using namespace testing_pc;

const char kPacket[] = R"(
sub Main Board
title: Welcome
from: The Sysop
date: 12/31/91 09:00
|Hello caller
end
title: Second
from: Marge Inlet
date: 01/02/92 18:30
|Nothing to find here.
end
sub Harbour Talk
title: Boats
from: Old Salt
date: 02/01/92 07:45
|A dinghy for the kelp beds.
end
title: Weather
from: Gale Warning
date: 02/02/92 06:00
|Fog, then Kelp and sun \xC9\xCD\xBB
end
sub Chat
title: Last
from: Anyone
date: 02/03/92 08:00
|bye
end
)";

std::string long_packet() {
  std::string d = "sub Long\ntitle: A long one\nfrom: The Sysop\ndate: 12/31/91 09:00\n";
  for (int i = 1; i <= 40; ++i) d += "|Line " + std::to_string(i) + " of the text\n";
  return d + "end\ntitle: After\nfrom: x\ndate: d\n|the second\nend\n";
}

constexpr auto kWait = std::chrono::seconds(10);

bool exited_with(const std::optional<int>& status, int code) {
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == code;
}

class FeaturesE2e : public ProgramTest {
 protected:
  void SetUp() override {
    fs::create_directories(dir() / "packets");
    ASSERT_TRUE(write_packet(dir() / "packets" / "MAIL.QZ1", kPacket));
    write_config("", "N", "");
  }
  // The program reading packets/NAME from the command line, at its first
  // message.
  std::unique_ptr<PtyTerminal> open_packet(const std::string& name) {
    PtyTerminal::Options o;
    o.env = {"LC_ALL=C.UTF-8", "QUILLPAK_CHARSET"};
    auto t = start({"packets/" + name}, o);
    EXPECT_TRUE(t->wait_for_text("OFF-LINE Mail Reader For", kWait)) << t->screen().text();
    t->send(keys::kSpace);
    EXPECT_TRUE(t->wait_until([&] { return row_has(*t, 24, "Use Arrow Keys To Scroll"); }, kWait))
        << t->screen().text();
    return t;
  }
  static bool row_has(const PtyTerminal& t, int r, std::string_view text) {
    return t.screen().row_text(r).find(text) != std::string::npos;
  }
  static bool wait_row(PtyTerminal& t, int r, std::string_view text) {
    return t.wait_until([&] { return row_has(t, r, text); }, kWait);
  }
  // ESC to the main menu, then EXIT TO DOS: the wait status.
  static std::optional<int> leave(PtyTerminal& t) {
    t.send(keys::kEsc);
    EXPECT_TRUE(t.wait_for_text(" MAIN MENU ", kWait)) << t.screen().text();
    t.send(keys::kRight);
    EXPECT_TRUE(t.wait_for_text(" Quit Quillpak To DOS ", kWait)) << t.screen().text();
    t.send(keys::kEnter);
    return t.wait_exit(kWait);
  }
};

TEST_F(FeaturesE2e, SearchThroughLaterSubsThenSaveTheMessage) {
  auto t = open_packet("MAIL.QZ1");
  ASSERT_TRUE(wait_row(*t, 2, "1/2: Welcome")) << t->screen().text();

  t->send("/");
  ASSERT_TRUE(t->wait_for_text(" SEARCH TITLES, NAMES AND MESSAGES FOR ", kWait)) << t->screen().text();
  t->send("KELP\r");
  ASSERT_TRUE(wait_row(*t, 2, "1/2: Boats")) << t->screen().text();
  EXPECT_TRUE(row_has(*t, 1, "Sub Name: Harbour Talk"));
  // The match on the window's second row, its colours swapped.
  const std::string text_row = t->screen().row_text(8);
  const std::size_t kelp = text_row.find("kelp");
  ASSERT_NE(kelp, std::string::npos) << text_row;
  // Its column: the glyphs before it (the frame's is three bytes of UTF-8).
  int col = 0;
  for (std::size_t i = 0; i < kelp; ++i) col += (static_cast<unsigned char>(text_row[i]) & 0xC0) != 0x80;
  for (int c = col; c < col + 4; ++c) EXPECT_EQ(t->screen().cell(c, 8).bg, 7) << "column " << c;
  EXPECT_NE(t->screen().cell(col - 1, 8).bg, 7);
  EXPECT_NE(t->screen().cell(col + 4, 8).bg, 7);

  t->send("n");
  ASSERT_TRUE(wait_row(*t, 2, "2/2: Weather")) << t->screen().text();

  t->send("S");
  ASSERT_TRUE(t->wait_for_text(" SAVE MESSAGE AS TEXT, FILE NAME ", kWait)) << t->screen().text();
  EXPECT_TRUE(row_has(*t, 12, "MAIL.txt")) << t->screen().row_text(12);
  t->send("\r");
  ASSERT_TRUE(t->wait_for_text("MESSAGE SAVED TO ", kWait)) << t->screen().text();
  t->send(keys::kSpace);
  ASSERT_TRUE(t->wait_until([&] { return !t->screen().contains("MESSAGE SAVED"); }, kWait));
  EXPECT_TRUE(row_has(*t, 2, "2/2: Weather"));

  EXPECT_TRUE(exited_with(leave(*t), 0)) << t->screen().text();
  EXPECT_EQ(read_file(dir() / "packets" / "MAIL.txt"),
            "Sub: Harbour Talk\nTitle: Weather\nFrom: Gale Warning\nDate: 02/02/92 06:00\n\n"
            "Fog, then Kelp and sun ╔═╗\n\n");
  EXPECT_TRUE(fs::exists(dir() / "packets" / "MAIL.QZ1")) << "kept: the options say N";
}

TEST_F(FeaturesE2e, APacketOnTheCommandLineComesBackToTheMenu) {
  auto t = open_packet("MAIL.QZ1");
  ASSERT_TRUE(wait_row(*t, 2, "1/2: Welcome")) << t->screen().text();
  for (const char* title : {"2/2: Second", "1/2: Boats", "2/2: Weather"}) {
    t->send("+");  // the main keyboard's plus: the next message
    ASSERT_TRUE(wait_row(*t, 2, title)) << t->screen().text();
  }
  t->send("-");  // the main keyboard's minus: back one
  ASSERT_TRUE(wait_row(*t, 2, "1/2: Boats")) << t->screen().text();
  t->send("++");
  ASSERT_TRUE(wait_row(*t, 2, "1/1: Last")) << t->screen().text();
  t->send(keys::kEnter);  // past the last message
  ASSERT_TRUE(t->wait_for_text(" MAIN MENU ", kWait)) << t->screen().text();
  ASSERT_TRUE(t->wait_for_text(" Read Messages From A Bulletin Board System ", kWait));
  t->send(keys::kRight);
  ASSERT_TRUE(t->wait_for_text(" Quit Quillpak To DOS ", kWait)) << t->screen().text();
  t->send(keys::kEnter);
  EXPECT_TRUE(exited_with(t->wait_exit(kWait), 0));
  EXPECT_FALSE(fs::exists(dir() / "tidepost.msg"));
}

TEST_F(FeaturesE2e, TheWheelScrollsTheWindowAndMovesTheListMarker) {
  ASSERT_TRUE(write_packet(dir() / "packets" / "LONG.QZ1", long_packet()));
  auto t = open_packet("LONG.QZ1");
  ASSERT_TRUE(wait_row(*t, 8, "Line 1 of the text")) << t->screen().text();
  t->mouse(40, 12, 65);  // down a notch: three rows
  ASSERT_TRUE(wait_row(*t, 7, "Line 3 of the text")) << t->screen().text();
  t->mouse(40, 12, 65);
  ASSERT_TRUE(wait_row(*t, 7, "Line 6 of the text")) << t->screen().text();
  t->mouse(40, 12, 64);  // and up
  ASSERT_TRUE(wait_row(*t, 7, "Line 3 of the text")) << t->screen().text();
  EXPECT_TRUE(row_has(*t, 2, "1/2: A long one")) << "a notch is no click";

  t->send(keys::kF2);
  ASSERT_TRUE(wait_row(*t, 10, "*  1/  2: A long one")) << t->screen().text();
  t->mouse(40, 12, 65);
  ASSERT_TRUE(wait_row(*t, 11, "*  2/  2: After")) << t->screen().text();
  t->send(keys::kEnter);
  ASSERT_TRUE(wait_row(*t, 2, "2/2: After")) << t->screen().text();
  EXPECT_TRUE(exited_with(leave(*t), 0));
}

TEST_F(FeaturesE2e, CommandLineAnswersAndStatuses) {
  const std::string q = quillpak_path();
  const std::string packet = (dir() / "packets" / "MAIL.QZ1").string();
  struct Case {
    std::vector<std::string> args;
    int status;
    std::string out_starts, err_starts;
  } cases[] = {
      {{"-h"}, 0, "Usage: quillpak [/A] [PACKET]\n", ""},
      {{"--help"}, 0, "Usage: quillpak [/A] [PACKET]\n", ""},
      {{"/?"}, 0, "Usage: quillpak [/A] [PACKET]\n", ""},
      {{"-V"}, 0, "quillpak 3.0\n", ""},
      {{"--version"}, 0, "quillpak 3.0\n", ""},
      {{"-x"}, 2, "", "quillpak: unknown option '-x'\nUsage: quillpak [/A] [PACKET]\n"},
      {{"--list"}, 2, "", "quillpak: --export and --list need a PACKET\nUsage:"},
      {{"--export=pdf", packet}, 2, "", "quillpak: --export takes mbox or text, not 'pdf'\n"},
      {{"--list", packet}, 0, "      2  Main Board\n      2  Harbour Talk\n      1  Chat\n", ""},
      {{"--export=mbox", packet}, 0, "From the.sysop@kelp.invalid Tue Dec 31 09:00:00 1991\n", ""},
      {{"--export=text", packet}, 0, "Sub: Main Board\nTitle: Welcome\n", ""},
      {{"--list", "gone.qz1"}, 1, "", "quillpak: gone.qz1: No such file or directory\n"},
      {{"--replies"}, 2, "", "quillpak: --replies needs an RSP\nUsage:"},
      {{"--replies", "gone.rsp"}, 1, "", "quillpak: gone.rsp: No such file or directory\n"},
      {{"gone.qz1"}, 1, "", "quillpak: gone.qz1: No such file or directory\n"},
      {{packet}, 2, "", "quillpak: needs a terminal"},  // a packet to read, but no terminal
  };
  for (const Case& c : cases) {
    std::vector<std::string> argv = {q};
    argv.insert(argv.end(), c.args.begin(), c.args.end());
    const CommandResult r = run_command(argv, dir());
    const std::string what = testing::PrintToString(c.args);
    EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
    EXPECT_TRUE(r.out.starts_with(c.out_starts)) << what << "\n" << r.out;
    EXPECT_TRUE(r.err.starts_with(c.err_starts)) << what << "\n" << r.err;
    if (c.status == 0) {
      EXPECT_EQ(r.err, "") << what;
    }
  }
  // The export to a file; a damaged packet gives what can be read and status 1.
  EXPECT_EQ(run_command({q, "--export=mbox", "-o", "out.mbox", packet}, dir()).status, 0);
  EXPECT_TRUE(read_file(dir() / "out.mbox").starts_with("From the.sysop@kelp.invalid"));
  const std::string whole = read_file(packet);
  write_file(dir() / "cut.msg", run_command({"unzip", "-p", packet, "tidepost.msg"}, dir()).out.substr(0, 400));
  const CommandResult torn = run_command({q, "--export=text", "cut.msg"}, dir());
  EXPECT_EQ(torn.status, 1);
  EXPECT_TRUE(torn.out.starts_with("Sub: Main Board\nTitle: Welcome\n")) << torn.out;
  EXPECT_TRUE(torn.err.starts_with("quillpak: cut.msg: tidepost.msg ends inside ")) << torn.err;
  EXPECT_EQ(read_file(packet), whole);
  EXPECT_EQ(listing(dir()), (std::vector<std::string>{"cut.msg", "out.mbox", "packets",
                                                      "quillpak.cfg"}))
      << "nothing extracted into the current directory";
}

// An export whose reader stops early (head) ends by SIGPIPE as before, and
// leaves no extracted packet in the temporary directory.
TEST_F(FeaturesE2e, AnExportCutShortByItsReaderLeavesNoPacketBehind) {
  const fs::path packet = dir() / "BIG.QZ1", tmp = dir() / "tmp";
  ASSERT_TRUE(packet::write_zip(packet.string(),
                                {{"tidepost.msg", packet::message_file(packet::generated(4, 1500))}}));
  fs::create_directories(tmp);
  for (const char* format : {"mbox", "text"}) {
    const std::string line = "TMPDIR=" + tmp.string() + " " + quillpak_path() + " --export=" + format + " " +
                             packet.string() + " | head -c 100 >/dev/null";
    const CommandResult r = run_command({"/bin/sh", "-c", line}, dir());
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_EQ(listing(tmp), std::vector<std::string>{}) << format;
  }
}

}  // namespace
