// Faults on the reply path: a full or read-only disk under the response
// file, the file or its directory gone while the editor runs, the editor
// killed, a work file that cannot be read. The response file is never
// torn, and the reply text is kept in the file the notice names.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "hostile/scratch_mount.hpp"
#include "platform/pc/keyboard.hpp"
#include "reader/commands.hpp"
#include "reader/reply.hpp"
#include "support/env_guard.hpp"
#include "support/reader_fixture.hpp"

namespace fs = std::filesystem;
namespace kb = pc::keyboard;
using namespace testing_pc;

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

class ReplyFaults : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    std::strcpy(h_.title, "Original");
    std::strcpy(h_.sub_name, "Main Board");
    h_.msg_number = 1;
    h_.msg_count = 3;
  }

  // One reply through the editor script; the notice shown after the
  // editor ran ("" when none).
  std::string reply(const std::string& rsp, const std::string& script_text) {
    write_file("ed.sh", script_text);
    std::string notice;
    bool asked = false;
    script().text("Re: x").key(kb::kEnter).then([&] {
      asked = true;
      notice = notice_text();
    });
    script().key(kb::kEnter);
    compose_reply(h_, rsp.c_str(), bytes_of(body_), CMD_REPLY, "The Sysop", "sh ed.sh %1");
    if (!asked) notice.clear();
    script().clear();
    return notice;
  }

  // A first reply that goes through, so that there is something to tear.
  std::string first_reply(const std::string& rsp) {
    EXPECT_EQ(reply(rsp, "printf 'first reply' > \"$1\"\n"), "");
    const std::string bytes = read_file(rsp);
    EXPECT_EQ(bytes.size(), 337u + 12);
    return bytes;
  }

  static std::string notice_text() { return trimmed_text(1, 12, 78); }

  msg_header h_{};
  std::string body_ = "The Sysop\r\n01/01/92\r\nHello";
  EnvGuard locale_{"LC_ALL", "C"};  // the work file's bytes as they are
};

// The editor's text, larger than what a nearly full disk has left.
const std::string kLongReply = std::string(16 * 1024, 'r');
const std::string kLongEditor = "head -c 16384 /dev/zero | tr '\\0' r > \"$1\"\n";

TEST_F(ReplyFaults, AFullDiskLeavesTheFileAsItWas) {
  fs::create_directory("disk");
  hostile::ScratchMount disk(dir() / "disk", "size=64k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
  const std::string before = first_reply("disk/MAIL.rsp");
  ASSERT_GT(disk.fill("filler"), 0u);
  EXPECT_EQ(reply("disk/MAIL.rsp", kLongEditor),
            "REPLY NOT SAVED (No space left on device) - TEXT KEPT IN message.001");
  EXPECT_EQ(read_file("disk/MAIL.rsp"), before) << "not torn";
  EXPECT_EQ(read_file("message.001"), kLongReply);
}

TEST_F(ReplyFaults, AReadOnlyDiskLeavesTheFileAsItWas) {
  fs::create_directory("disk");
  hostile::ScratchMount disk(dir() / "disk", "size=64k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
  const std::string before = first_reply("disk/MAIL.rsp");
  if (!disk.make_read_only()) GTEST_SKIP() << "cannot remount read-only: " << disk.error();
  EXPECT_EQ(reply("disk/MAIL.rsp", "printf 'second' > \"$1\"\n"),
            "REPLY NOT SAVED (Read-only file system) - TEXT KEPT IN message.001");
  EXPECT_EQ(read_file("disk/MAIL.rsp"), before);
  EXPECT_EQ(read_file("message.001"), "second");
}

TEST_F(ReplyFaults, TheResponseFileOrItsDirectoryVanishes) {
  fs::create_directory("pk");
  first_reply("pk/MAIL.rsp");
  // The directory goes while the editor runs: the reply has nowhere to go.
  EXPECT_EQ(reply("pk/MAIL.rsp", "printf 'second' > \"$1\"; rm -r pk\n"),
            "REPLY NOT SAVED (No such file or directory) - TEXT KEPT IN message.001");
  EXPECT_EQ(read_file("message.001"), "second");
  EXPECT_FALSE(fs::exists("pk"));

  // The file alone goes: the reply starts a new one, whole.
  fs::create_directory("pk");
  first_reply("pk/MAIL.rsp");
  EXPECT_EQ(reply("pk/MAIL.rsp", "printf 'third' > \"$1\"; rm pk/MAIL.rsp\n"), "");
  const std::string rsp = read_file("pk/MAIL.rsp");
  ASSERT_EQ(rsp.size(), 337u + 6);
  EXPECT_EQ(rsp.substr(0, 6), std::string("Re: x\r"));
  EXPECT_EQ(rsp.substr(337), "third\x1a");
}

TEST_F(ReplyFaults, AKilledEditorsTextIsKeptNotPosted) {
  const std::string before = first_reply("MAIL.rsp");
  EXPECT_EQ(reply("MAIL.rsp", "printf 'half a rep' > \"$1\"; kill -9 $$\n"),
            "EDITOR ENDED BY SIGNAL 9 - TEXT KEPT IN message.001");
  EXPECT_EQ(read_file("MAIL.rsp"), before) << "an unfinished reply is not posted";
  EXPECT_EQ(read_file("message.001"), "half a rep");
  EXPECT_FALSE(fs::exists("message.txt"));

  // Killed before it wrote anything: nothing to keep, and it says so.
  EXPECT_EQ(reply("MAIL.rsp", "kill -TERM $$\n"), "EDITOR ENDED BY SIGNAL 15 - REPLY NOT SAVED");
  EXPECT_EQ(read_file("MAIL.rsp"), before);
  EXPECT_FALSE(fs::exists("message.002"));
}

TEST_F(ReplyFaults, AWorkFileThatCannotBeReadIsKeptAndNamed) {
  struct Case {
    const char* what;
    const char* editor;
    bool (*is_kind)(const fs::path&);
  } const cases[] = {
      {"a directory", "rm -rf \"$1\"; mkdir \"$1\"; echo text > \"$1/part\"\n",
       [](const fs::path& p) { return fs::is_directory(p); }},
      // Reading a FIFO would wait for a writer that never comes.
      {"a FIFO", "rm -rf \"$1\"; mkfifo \"$1\"\n", [](const fs::path& p) { return fs::is_fifo(p); }},
  };
  const std::string before = first_reply("MAIL.rsp");
  int n = 0;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove_all("message.txt");  // whatever an earlier case left
    const std::string kept = "message.00" + std::to_string(++n);
    EXPECT_EQ(reply("MAIL.rsp", c.editor),
              "REPLY NOT SAVED (message.txt is not a file) - TEXT KEPT IN " + kept);
    EXPECT_TRUE(c.is_kind(kept));
    EXPECT_FALSE(fs::exists(fs::symlink_status("message.txt")));
    EXPECT_EQ(read_file("MAIL.rsp"), before);
  }
}

// A response file or work file that is a link or a FIFO (planted, or left
// by something else) is never written through or waited on: the reply is
// kept aside with a notice, and the link's target stays as it was.
TEST_F(ReplyFaults, NoWriteThroughALinkOrIntoAFifo) {
  write_file("passwd", "root:x:0:0\n");
  fs::create_symlink(dir() / "passwd", "MAIL.rsp");
  EXPECT_EQ(reply("MAIL.rsp", "printf 'text' > \"$1\"\n"),
            "REPLY NOT SAVED (MAIL.rsp is a link) - TEXT KEPT IN message.001");
  EXPECT_EQ(read_file("passwd"), "root:x:0:0\n");
  EXPECT_TRUE(fs::is_symlink("MAIL.rsp"));
  EXPECT_EQ(read_file("message.001"), "text");

  // With no reader on the FIFO, a blocking open would wait for ever.
  ASSERT_EQ(::mkfifo("FIFO.rsp", 0600), 0);
  EXPECT_EQ(reply("FIFO.rsp", "printf 'more' > \"$1\"\n"),
            "REPLY NOT SAVED (FIFO.rsp is not a file) - TEXT KEPT IN message.002");
  EXPECT_TRUE(fs::is_fifo("FIFO.rsp"));
  EXPECT_EQ(read_file("message.002"), "more");

  // The editor leaves a link to another file as its text: it is not read.
  EXPECT_EQ(reply("OK.rsp", "rm -f \"$1\"; ln -s passwd \"$1\"\n"),
            "REPLY NOT SAVED (message.txt is a link) - TEXT KEPT IN message.003");
  EXPECT_FALSE(fs::exists("OK.rsp"));
  EXPECT_TRUE(fs::is_symlink("message.003"));
  EXPECT_EQ(read_file("passwd"), "root:x:0:0\n");
}

TEST_F(ReplyFaults, AWorkFileThatIsALinkIsMovedAsideNotWrittenThrough) {
  write_file("secret", "the user's own");
  fs::create_symlink(dir() / "secret", "message.txt");
  write_file("ed.sh", "cp \"$1\" seen.txt; printf ' answer' >> \"$1\"\n");
  std::string first;
  script().then([&] { first = notice_text(); }).key(kb::kEnter);
  script().text("Re: x").key(kb::kEnter);
  compose_reply(h_, "MAIL.rsp", bytes_of(body_), CMD_REPLY_QUOTE, "The Sysop", "sh ed.sh %1");
  EXPECT_EQ(first, "message.txt OF AN EARLIER REPLY KEPT IN message.001");
  EXPECT_EQ(read_file("secret"), "the user's own");
  EXPECT_TRUE(fs::is_symlink("message.001"));
  EXPECT_EQ(read_file("seen.txt"), "\r\r\nHello") << "the quote went to a new file";
  EXPECT_EQ(read_file("MAIL.rsp").substr(337), "\r\r\nHello answer\x1a");
}

}  // namespace
