#include "reader/reply.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <signal.h>
#include <sys/resource.h>

#include <filesystem>

#include "platform/pc/keyboard.hpp"
#include "reader/commands.hpp"
#include "support/reader_fixture.hpp"

using namespace testing_pc;
namespace kb = pc::keyboard;

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// The text of a NUL-terminated field that must be zero after its text.
std::string field(const std::string& rsp, std::size_t at, std::size_t size) {
  const std::string f = rsp.substr(at, size);
  const std::size_t nul = f.find('\0');
  EXPECT_NE(nul, std::string::npos) << "field at " << at << " has no NUL";
  EXPECT_EQ(f.find_first_not_of('\0', nul), std::string::npos) << "field at " << at << " padding";
  return f.substr(0, nul);
}

TEST(EditorCommand, TextUpToTheFirstMarker) {
  EXPECT_EQ(editor_command("EDIT %1"), "EDIT message.txt");
  EXPECT_EQ(editor_command("EDIT %1 /X"), "EDIT message.txt");
  EXPECT_EQ(editor_command("vi %1\r"), "vi message.txt");
  EXPECT_EQ(editor_command("%1 %1"), "message.txt");
  EXPECT_EQ(editor_command("EDIT"), "");
}

class ComposeTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    std::strcpy(h_.title, "Original");
    std::strcpy(h_.sub_name, "Main Board");
    h_.msg_number = 1;
    h_.msg_count = 3;
    // The editor: keeps what it found, then appends its reply line.
    write_file("ed.sh", "cp \"$1\" seen.txt 2>/dev/null; printf 'My reply\\n' >> \"$1\"\n");
  }
  void reply(int code, const char* editor = "sh ed.sh %1") {
    compose_reply(h_, "MAIL.rsp", bytes_of(body_), code, "The Sysop", editor);
  }
  msg_header h_{};
  std::string body_ = "The Sysop\r\n01/01/92\r\nHello\x03" "5 there\r\nBye";
};

TEST_F(ComposeTest, ReplyIsAppendedBehindItsRecord) {
  script().text("Re: Hi").key(kb::kEnter);
  reply(CMD_REPLY);
  const std::string rsp = read_file("MAIL.rsp");
  ASSERT_EQ(rsp.size(), 337u + 9 + 1);
  EXPECT_EQ(field(rsp, 0, 81), "Re: Hi\r");
  EXPECT_EQ(field(rsp, 81, 85), "Main Board");
  EXPECT_EQ(field(rsp, 166, 9), "quillpak");
  EXPECT_EQ(field(rsp, 175, 81), "Original");
  EXPECT_EQ(field(rsp, 256, 81), "The Sysop");
  EXPECT_EQ(rsp.substr(337), "My reply\n\x1a");
  EXPECT_FALSE(std::filesystem::exists("message.txt"));
  EXPECT_FALSE(std::filesystem::exists("seen.txt"));  // no work file for a plain reply
}

TEST_F(ComposeTest, QuotedReplyStartsFromTheQuote) {
  script().text("Q").key(kb::kEnter);
  reply(CMD_REPLY_QUOTE);
  EXPECT_EQ(read_file("seen.txt"), "\r\r\nHello there\r\r\nBye");
  EXPECT_EQ(read_file("MAIL.rsp").substr(337), "\r\r\nHello there\r\r\nByeMy reply\n\x1a");
}

TEST_F(ComposeTest, TwoRepliesInOrderAndTheEndMarkRule) {
  script().text("one").key(kb::kEnter);
  reply(CMD_REPLY);
  // An editor whose text already ends with 0x1A: written unchanged.
  write_file("ed2.sh", "printf 'second\\032' > \"$1\"\n");
  script().key(kb::kEnter);
  reply(CMD_REPLY, "sh ed2.sh %1");
  const std::string rsp = read_file("MAIL.rsp");
  ASSERT_EQ(rsp.size(), 2 * 337u + 10 + 7);
  EXPECT_EQ(field(rsp, 0, 81), "one\r");
  EXPECT_EQ(rsp.substr(337, 10), "My reply\n\x1a");
  EXPECT_EQ(field(rsp, 347, 81), "\r");  // an empty title keeps the Enter's CR
  EXPECT_EQ(rsp.substr(347 + 337), "second\x1a");
}

TEST_F(ComposeTest, NoticesAndAborts) {
  struct Case {
    const char* what;
    const char* editor;
    int count;
    std::vector<std::uint16_t> keys;
    std::vector<std::string> notices;
  } cases[] = {
      {"no editor", "EDIT", 3, {kb::kEnter}, {" NO EXTERNAL EDITOR DEFINED "}},
      {"personal mail", "sh ed.sh %1", 0, {kb::kEnter},
       {" CANNOT RESPOND TO PERSONAL E-MAIL WITH V3.0 (COMING SOON!)"}},
      {"both", "", 0, {kb::kEnter, kb::kEnter},
       {" NO EXTERNAL EDITOR DEFINED ", " CANNOT RESPOND TO PERSONAL E-MAIL WITH V3.0 (COMING SOON!)"}},
      {"escape at the title", "sh ed.sh %1", 3, {kb::kLowerA, kb::kEsc}, {}},
  };
  for (const Case& c : cases) {
    h_.msg_count = static_cast<std::uint16_t>(c.count);
    write_file("message.txt", "left over");
    const std::string before = screen_bytes();
    std::vector<std::string> seen;
    for (std::uint16_t k : c.keys) {
      script().then([&] {
        const std::string row = row_text(12);
        const std::size_t a = row.find_first_not_of(' ', 1);
        if (row.find("CANNOT") != std::string::npos || row.find("EDITOR") != std::string::npos) {
          seen.push_back(row.substr(a - 1, row.find_last_not_of(' ') - a + 2));
        }
      });
      script().key(k);
    }
    reply(CMD_REPLY, c.editor);
    EXPECT_FALSE(std::filesystem::exists("MAIL.rsp")) << c.what;
    EXPECT_FALSE(std::filesystem::exists("message.txt")) << c.what;
    EXPECT_EQ(screen_bytes(), before) << c.what << ": the screen comes back";
    EXPECT_EQ(seen.size(), c.notices.size()) << c.what;
  }
}

TEST_F(ComposeTest, AFailedAppendLeavesTheFileAndKeepsTheText) {
  script().text("first").key(kb::kEnter);
  reply(CMD_REPLY);
  const std::string before = read_file("MAIL.rsp");
  // The disk is full: the file may grow by 100 bytes only.
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = before.size() + 100;
  setrlimit(RLIMIT_FSIZE, &small);
  std::string notice;
  script().text("second").key(kb::kEnter).then([&] { notice = row_text(12); }).key(kb::kEnter);
  reply(CMD_REPLY);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(read_file("MAIL.rsp"), before);  // not torn
  EXPECT_NE(notice.find("REPLY NOT SAVED"), std::string::npos) << notice;
  EXPECT_NE(notice.find("message.001"), std::string::npos) << notice;
  EXPECT_EQ(read_file("message.001"), "My reply\n");
}

TEST_F(ComposeTest, AResponseFileThatCannotBeOpened) {
  std::filesystem::create_directory("MAIL.rsp");  // a directory cannot be appended to
  std::string notice;
  script().text("x").key(kb::kEnter).then([&] { notice = row_text(12); }).key(kb::kEnter);
  reply(CMD_REPLY);
  EXPECT_NE(notice.find("KEPT IN message.001"), std::string::npos) << notice;
  EXPECT_EQ(read_file("message.001"), "My reply\n");
}

}  // namespace
