// The reply list in a real terminal: two replies written with A, R lists
// them, E changes the second, K deletes the first, and the response file
// is then one record with the new text. On a full disk and a read-only one
// the file stays as it was and a notice says why.
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "hostile/scratch_mount.hpp"
#include "support/files.hpp"
#include "support/program_test.hpp"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using namespace testing_pc;

constexpr auto kWait = 10s;

const char kPacket[] = R"(sub Main Board
title: First
from: The Sysop
date: 12/31/91 09:00
|The first message.
end
title: Second
from: Marge Inlet
date: 01/02/92 18:30
|The second message.
end
title: Third
from: Anyone
date: 01/05/92 08:00
|The third message.
end
)";

// The program in the scratch directory; the packet and its response file
// in packets/, which a test may put on a small disk of its own. The editor
// copies next.txt over the work file.
class ReplyListE2e : public ProgramTest {
 protected:
  void SetUp() override {
    fs::create_directories(packets());
    write_file(dir() / "ed.sh", "cp '" + (dir() / "next.txt").string() + "' \"$1\"\n");
    write_config(packets().string() + "/", "N", "sh " + (dir() / "ed.sh").string() + " %1");
  }
  fs::path packets() const { return dir() / "packets"; }
  fs::path rsp() const { return packets() / "MAIL.rsp"; }

  // The program started, through the menu and the packet list, on the
  // first message.
  std::unique_ptr<PtyTerminal> open_reader() {
    EXPECT_TRUE(write_packet(packets() / "MAIL.QZ1", kPacket));
    PtyTerminal::Options options;
    options.env = {"LC_ALL=C.UTF-8", "QUILLPAK_CHARSET"};
    auto t = start({}, options);
    EXPECT_TRUE(t->wait_for_text("OFF-LINE Mail Reader For", kWait)) << t->screen().text();
    t->send(keys::kSpace);
    EXPECT_TRUE(t->wait_for_text(" Read Messages From A Bulletin Board System ", kWait));
    t->send(keys::kEnter);
    EXPECT_TRUE(wait_row(*t, 6, "MAIL.QZ1")) << t->screen().text();
    t->send(keys::kEnter);
    EXPECT_TRUE(wait_row(*t, 2, "1/3: First")) << t->screen().text();
    return t;
  }

  // A with the title; the editor leaves text; the reader goes on to the
  // message shown next.
  void reply(PtyTerminal& t, const std::string& title, const std::string& text,
             const std::string& next) {
    write_file(dir() / "next.txt", text);
    t.send("a");
    ASSERT_TRUE(t.wait_for_text(" PLEASE ENTER A MESSAGE TITLE ", kWait)) << t.screen().text();
    t.send(title + "\r");
    ASSERT_TRUE(wait_row(t, 2, next)) << t.screen().text();
  }

  static std::string row(const PtyTerminal& t, int r) { return t.screen().row_text(r); }
  static bool wait_row(PtyTerminal& t, int r, std::string_view text) {
    return t.wait_until([&] { return row(t, r).find(text) != std::string::npos; }, kWait);
  }

  // Two replies, then R: the list on the first.
  std::unique_ptr<PtyTerminal> two_replies_then_list(const std::function<void()>& before_list) {
    auto t = open_reader();
    reply(*t, "one", "First reply\n", "2/3: Second");
    reply(*t, "two", "Second reply\n", "3/3: Third");
    before_list();
    // The reader screen whole: its last row and the body painted.
    EXPECT_TRUE(wait_row(*t, 24, "Use Arrow Keys To Scroll")) << t->screen().text();
    EXPECT_TRUE(wait_row(*t, 8, "The third message.")) << t->screen().text();
    t->pump(100);
    reader_screen_ = t->screen().text();
    t->send("r");
    EXPECT_TRUE(wait_row(*t, 10, "* 1  one")) << t->screen().text();
    EXPECT_TRUE(wait_row(*t, 11, "  2  two")) << t->screen().text();
    return t;
  }

  // ESC from the list: the reader screen as it was before R.
  void leave_list(PtyTerminal& t) {
    t.send(keys::kEsc);
    EXPECT_TRUE(t.wait_until([&] { return t.screen().text() == reader_screen_; }, kWait))
        << t.screen().text();
  }

  std::string reader_screen_;
};

TEST_F(ReplyListE2e, ListEditDelete) {
  auto t = two_replies_then_list([] {});
  EXPECT_TRUE(t->screen().contains("ENTER View  E Edit  K/Del Delete  ESC Exit"));

  // Enter on the second: its fields and text, a key returns to the list.
  t->send(keys::kDown);
  t->send(keys::kEnter);
  ASSERT_TRUE(wait_row(*t, 0, "Reply 2/2: two")) << t->screen().text();
  EXPECT_TRUE(wait_row(*t, 1, "Sub Name  : Main Board")) << t->screen().text();
  EXPECT_TRUE(wait_row(*t, 2, "Replied To: Second")) << t->screen().text();
  EXPECT_TRUE(wait_row(*t, 3, "Sender    : Marge Inlet")) << t->screen().text();
  EXPECT_TRUE(wait_row(*t, 5, "Second reply")) << t->screen().text();
  t->send("x");
  ASSERT_TRUE(wait_row(*t, 11, "* 2  two")) << t->screen().text();

  // E: the editor's new text in its place.
  write_file(dir() / "next.txt", "The new text, \xE2\x80\x9Cquoted\xE2\x80\x9D\n");
  t->send("e");
  // The list on the screen is the one from before the editor until the
  // file has changed: keys sent before then could reach the editor.
  ASSERT_TRUE(t->wait_until([&] { return read_file(rsp()).find("new text") != std::string::npos; },
                            kWait));
  ASSERT_TRUE(wait_row(*t, 11, "* 2  two")) << t->screen().text();
  t->send(keys::kUp);
  ASSERT_TRUE(wait_row(*t, 10, "* 1  one")) << t->screen().text();

  // K: asked first, then gone.
  t->send("k");
  ASSERT_TRUE(wait_row(*t, 12, "DELETE REPLY 1 \"one\"? (Y/N)")) << t->screen().text();
  t->send("y");
  ASSERT_TRUE(wait_row(*t, 10, "* 1  two")) << t->screen().text();
  EXPECT_EQ(row(*t, 11).find("two"), std::string::npos) << t->screen().text();
  leave_list(*t);

  // Exactly one record, the second reply's (five fields, each padded with
  // NULs), and the new text in CP437.
  const auto padded = [](std::string text, std::size_t size) {
    text.resize(size, '\0');
    return text;
  };
  const std::string record = padded("two\r", 81) + padded("Main Board", 85) +
                             padded("quillpak", 9) + padded("Second", 81) +
                             padded("Marge Inlet", 81);
  EXPECT_EQ(read_file(rsp()), record + "The new text, \"quoted\"\r\n\x1a");
  EXPECT_EQ(listing(packets()), (std::vector<std::string>{"MAIL.QZ1", "MAIL.rsp"}))
      << "no temporary file left";
  EXPECT_FALSE(fs::exists(dir() / "message.txt"));
}

// E and K on a disk that cannot take the new file: the old one stays, and
// the notice says why; the edited text is kept aside.
void refused_changes(PtyTerminal& t, const std::string& before, const std::string& why,
                     const fs::path& dir) {
  write_file(dir / "next.txt", "Never saved\n");
  t.send(keys::kDown);
  t.send("e");
  EXPECT_TRUE(t.wait_for_text("REPLY NOT CHANGED (" + why + ") - TEXT KEPT IN message.001", kWait))
      << t.screen().text();
  t.send(keys::kEnter);
  EXPECT_TRUE(t.wait_for_text("* 2  two", kWait)) << t.screen().text();
  t.send("k");
  EXPECT_TRUE(t.wait_for_text("DELETE REPLY 2 \"two\"? (Y/N)", kWait)) << t.screen().text();
  t.send("y");
  EXPECT_TRUE(t.wait_for_text("REPLY NOT DELETED (" + why + ")", kWait)) << t.screen().text();
  t.send(keys::kEnter);
  EXPECT_TRUE(t.wait_for_text("* 2  two", kWait)) << t.screen().text();
  EXPECT_EQ(read_file(dir / "packets" / "MAIL.rsp"), before);
  EXPECT_EQ(read_file(dir / "message.001"), "Never saved\n");
}

TEST_F(ReplyListE2e, AFullDiskLeavesTheFileAsItWas) {
  hostile::ScratchMount disk(packets(), "size=64k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
  std::string before;
  auto t = two_replies_then_list([&] {
    before = read_file(rsp());
    ASSERT_GT(disk.fill("filler"), 0u);
  });
  refused_changes(*t, before, "No space left on device", dir());
  leave_list(*t);
}

TEST_F(ReplyListE2e, AReadOnlyDiskLeavesTheFileAsItWas) {
  // As root a directory's mode does not stop a write: the file system is
  // made read-only instead.
  hostile::ScratchMount disk(packets(), "size=256k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
  std::string before;
  bool read_only = false;
  auto t = two_replies_then_list([&] {
    before = read_file(rsp());
    read_only = disk.make_read_only();
  });
  if (!read_only) GTEST_SKIP() << "cannot remount read-only: " << disk.error();
  refused_changes(*t, before, "Read-only file system", dir());
  leave_list(*t);
}

}  // namespace
