// READ MESSAGES in a real terminal emulator: from the menu through the packet
// list, the reader and its keys, a reply through an editor, back to the menu
// and out; then the response file's bytes.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <string>

#include "support/files.hpp"
#include "support/program_test.hpp"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using namespace testing_pc;

constexpr auto kWait = 10s;
constexpr const char* kReadDesc = " Read Messages From A Bulletin Board System ";
constexpr const char* kExitDesc = " Quit Quillpak To DOS ";

std::string long_message() {
  std::string d =
      "sub Main Board\ntitle: A long one\nfrom: The Sysop\ndate: 12/31/91 09:00\n";
  for (int i = 1; i <= 40; ++i) d += "|Line " + std::to_string(i) + " of the text\n";
  return d + "end\n";
}

const char kRest[] = R"(
title: Second
from: Marge Inlet
date: 01/02/92 18:30
|The second message.
end
sub Art Gallery
title: Art
from: Pixel Pusher
date: 01/04/92 12:00
|Drawn for the console view.
|\e[1;33mYELLOW\e[0m and \c5green
end
sub Chat
title: Last words
from: Anyone
date: 01/05/92 08:00
|The end of the packet.
end
)";

// A NUL-terminated field of the record, checked for zero padding.
std::string field(const std::string& rsp, std::size_t at, std::size_t size) {
  const std::string f = rsp.substr(at, size);
  const std::size_t nul = f.find('\0');
  EXPECT_NE(nul, std::string::npos) << "field at " << at;
  EXPECT_EQ(f.find_first_not_of('\0', nul), std::string::npos) << "padding of field at " << at;
  return f.substr(0, nul);
}

// The program runs in the scratch directory, which receives the extracted
// files; the packet is in packets/.
class ReaderE2e : public ProgramTest {
 protected:
  void SetUp() override {
    fs::create_directories(dir() / "packets");
    ASSERT_TRUE(write_packet(dir() / "packets" / "MAIL.QZ1", long_message() + kRest));
    // The editor writes a known text into the file it is given.
    write_file(dir() / "editor.sh", "printf 'Reply from the editor\\r\\nBye\\r\\n' > \"$1\"\n");
    write_config((dir() / "packets").string() + "/", "N",
                 "sh " + (dir() / "editor.sh").string() + " %1");
  }
  static std::string row(const PtyTerminal& t, int r) { return t.screen().row_text(r); }
  static bool row_has(const PtyTerminal& t, int r, std::string_view text) {
    return row(t, r).find(text) != std::string::npos;
  }
  // Waits until row r holds text.
  static bool wait_row(PtyTerminal& t, int r, std::string_view text) {
    return t.wait_until([&] { return row_has(t, r, text); }, kWait);
  }
  static bool wait_gone(PtyTerminal& t, std::string_view text) {
    return t.wait_until([&] { return !t.screen().contains(text); }, kWait);
  }
};

TEST_F(ReaderE2e, TheRoadOfOnePacket) {
  auto t = start();
  ASSERT_TRUE(t->started());
  ASSERT_TRUE(t->wait_for_text("OFF-LINE Mail Reader For", kWait)) << t->screen().text();
  t->send(keys::kSpace);
  ASSERT_TRUE(t->wait_for_text(kReadDesc, kWait)) << t->screen().text();

  // READ MESSAGES: the packet list.
  t->send(keys::kEnter);
  ASSERT_TRUE(t->wait_for_text(" Select Packet to Read/ ESC to Abort ", kWait)) << t->screen().text();
  ASSERT_TRUE(wait_row(*t, 6, "MAIL.QZ1")) << t->screen().text();
  EXPECT_TRUE(row_has(*t, 6, "Packet Date: ")) << row(*t, 6);
  EXPECT_TRUE(row_has(*t, 6, "*MAIL.QZ1")) << row(*t, 6);

  // Enter: the first message under its header box.
  t->send(keys::kEnter);
  ASSERT_TRUE(wait_row(*t, 24, "Use Arrow Keys To Scroll")) << t->screen().text();
  ASSERT_TRUE(wait_row(*t, 2, "1/2: A long one")) << t->screen().text();
  EXPECT_TRUE(row_has(*t, 0, "Quillpak v3.0")) << row(*t, 0);
  EXPECT_TRUE(row_has(*t, 1, "Sub Name: Main Board")) << row(*t, 1);
  EXPECT_TRUE(row_has(*t, 3, "Name : The Sysop")) << row(*t, 3);
  EXPECT_TRUE(row_has(*t, 4, "Date : 12/31/91 09:00")) << row(*t, 4);
  EXPECT_TRUE(row_has(*t, 5, " Press H For HELP ")) << row(*t, 5);
  EXPECT_TRUE(row_has(*t, 8, "Line 1 of the text")) << row(*t, 8);
  EXPECT_EQ(t->screen().cell(2, 1).fg, 2) << "sub name in green";
  EXPECT_EQ(t->screen().cell(2, 2).fg, 6) << "title in cyan";
  EXPECT_EQ(t->screen().cell(2, 3).fg, 1) << "name in red";
  EXPECT_EQ(t->screen().cell(2, 4).fg, 5) << "date in magenta";
  EXPECT_EQ(t->screen().cell(12, 24).bg, 4) << "hint line on blue";
  const std::string first_screen = t->screen().text();

  // PgDn, End, Home.
  t->send(keys::kPgDn);
  EXPECT_TRUE(wait_row(*t, 7, "Line 15 of the text")) << t->screen().text();
  // End: 41 line feeds give 41 rows, so the last line (which has no line
  // end of its own) is on the pane's last row.
  t->send(keys::kEnd);
  EXPECT_TRUE(wait_row(*t, 22, "Line 40 of the text")) << t->screen().text();
  t->send(keys::kHome);
  EXPECT_TRUE(wait_row(*t, 8, "Line 1 of the text")) << t->screen().text();

  // F1 and F2 lists, left with ESC: the same message again.
  t->send(keys::kF1);
  ASSERT_TRUE(t->wait_for_text(" ESC or Q to Exit ", kWait)) << t->screen().text();
  EXPECT_TRUE(wait_row(*t, 10, "*Main Board")) << t->screen().text();
  EXPECT_TRUE(t->screen().contains(" Art Gallery"));
  t->send(keys::kEsc);
  ASSERT_TRUE(wait_gone(*t, "ESC or Q to Exit")) << t->screen().text();
  EXPECT_TRUE(t->wait_until([&] { return t->screen().text() == first_screen; }, kWait))
      << t->screen().text();
  t->send(keys::kF2);
  ASSERT_TRUE(t->wait_for_text(" ESC or Q to Exit ", kWait)) << t->screen().text();
  EXPECT_TRUE(wait_row(*t, 10, "*  1/  2: A long one")) << t->screen().text();
  EXPECT_TRUE(wait_row(*t, 11, "   2/  2: Second")) << t->screen().text();
  t->send(keys::kEsc);
  ASSERT_TRUE(wait_gone(*t, "ESC or Q to Exit")) << t->screen().text();
  EXPECT_TRUE(t->wait_until([&] { return t->screen().text() == first_screen; }, kWait))
      << t->screen().text();

  // Enter: the next message; F3 back; Space to the next sub.
  t->send(keys::kEnter);
  ASSERT_TRUE(wait_row(*t, 2, "2/2: Second")) << t->screen().text();
  EXPECT_TRUE(row_has(*t, 8, "The second message.")) << row(*t, 8);
  t->send(keys::kF3);
  ASSERT_TRUE(wait_row(*t, 2, "1/2: A long one")) << t->screen().text();
  t->send(keys::kSpace);
  ASSERT_TRUE(wait_row(*t, 1, "Sub Name: Art Gallery")) << t->screen().text();
  const std::string art_screen = t->screen().text();

  // V: the body through the console, from its third line; a key brings the
  // reader back.
  t->send("v");
  ASSERT_TRUE(wait_row(*t, 1, "Drawn for the console view.")) << t->screen().text();
  EXPECT_FALSE(t->screen().contains("Sub Name:"));
  ASSERT_TRUE(wait_row(*t, 2, "YELLOW and green")) << t->screen().text();
  EXPECT_EQ(t->screen().cell(0, 2).fg, 11) << "bold yellow from the post's own sequence";
  EXPECT_EQ(t->screen().cell(11, 2).fg, 2) << "green from the colour code";
  t->send("x");
  EXPECT_TRUE(t->wait_until([&] { return t->screen().text() == art_screen; }, kWait))
      << t->screen().text();

  // H: the help box; a key brings the reader back.
  t->send("h");
  ASSERT_TRUE(t->wait_for_text(" Quillpak HELP ", kWait)) << t->screen().text();
  EXPECT_TRUE(row_has(*t, 9, " (D)OS Shell")) << row(*t, 9);
  EXPECT_TRUE(row_has(*t, 22, " ANY KEY TO RETURN ")) << row(*t, 22);
  t->send("x");
  EXPECT_TRUE(t->wait_until([&] { return t->screen().text() == art_screen; }, kWait))
      << t->screen().text();

  // A: the title prompt, the editor, and on to the next message.
  t->send("a");
  ASSERT_TRUE(t->wait_for_text(" PLEASE ENTER A MESSAGE TITLE ", kWait)) << t->screen().text();
  EXPECT_TRUE(row_has(*t, 14, "ESC Key To ABORT Post")) << row(*t, 14);
  t->send("My title\r");
  ASSERT_TRUE(wait_row(*t, 1, "Sub Name: Chat")) << t->screen().text();
  EXPECT_TRUE(row_has(*t, 2, "1/1: Last words")) << row(*t, 2);

  // ESC: back to the menu, then EXIT TO DOS.
  t->send(keys::kEsc);
  ASSERT_TRUE(t->wait_for_text(" MAIN MENU ", kWait)) << t->screen().text();
  ASSERT_TRUE(t->wait_for_text(kReadDesc, kWait)) << t->screen().text();
  // The frame may reach the emulator in more than one read.
  EXPECT_TRUE(t->wait_until([&] { return !t->screen().contains("Sub Name:"); }, kWait))
      << t->screen().text();
  t->send(keys::kRight);
  ASSERT_TRUE(t->wait_for_text(kExitDesc, kWait)) << t->screen().text();
  t->send(keys::kEnter);
  const std::optional<int> status = t->wait_exit(kWait);
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0);
  EXPECT_FALSE(t->screen().altscreen());
  EXPECT_TRUE(t->screen().contains("Thanks for using Quillpak.")) << t->screen().text();

  // The response file beside the packet: one record and the text.
  EXPECT_TRUE(fs::exists(dir() / "packets" / "MAIL.QZ1")) << "kept: the options say N";
  EXPECT_FALSE(fs::exists(dir() / "message.txt"));
  const std::string rsp = read_file(dir() / "packets" / "MAIL.rsp");
  const std::string text = "Reply from the editor\r\nBye\r\n\x1a";
  ASSERT_EQ(rsp.size(), 337u + text.size());
  EXPECT_EQ(field(rsp, 0, 81), "My title\r");
  EXPECT_EQ(field(rsp, 81, 85), "Art Gallery");
  EXPECT_EQ(field(rsp, 166, 9), "quillpak");
  EXPECT_EQ(field(rsp, 175, 81), "Art");
  EXPECT_EQ(field(rsp, 256, 81), "Pixel Pusher");
  EXPECT_EQ(rsp.substr(337), text);
}

}  // namespace
