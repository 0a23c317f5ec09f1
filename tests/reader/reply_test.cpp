#include "reader/reply.hpp"

#include <gtest/gtest.h>

#include <locale.h>
#include <signal.h>

#include <cstring>
#include <sys/resource.h>

#include <filesystem>

#include "platform/pc/keyboard.hpp"
#include "reader/commands.hpp"
#include "support/env_guard.hpp"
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

// The work file holds CP437 bytes as they are: a locale that is not UTF-8
// (the one the tests are started with may be).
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
  EnvGuard locale_{"LC_ALL", "C"};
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
    std::string kept_notice;
    script().then([&] { kept_notice = trimmed_text(1, 12, 78); }).key(kb::kEnter);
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
    // An earlier reply's work file is kept before anything else happens.
    EXPECT_EQ(kept_notice, "message.txt OF AN EARLIER REPLY KEPT IN message.001") << c.what;
    EXPECT_EQ(read_file("message.001"), "left over") << c.what;
    std::filesystem::remove("message.001");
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

// The notice shown after the editor ran: its two lines ("" when none).
struct Shown {
  std::string line, second;
};

class EditorEndTest : public ComposeTest {
 protected:
  // One reply with title "t"; the notice after the editor, if any.
  Shown reply_with(const std::string& editor_script, int code = CMD_REPLY,
                   const char* editor = "sh ed.sh %1") {
    write_file("ed.sh", editor_script);
    Shown shown;
    script().text("t").key(kb::kEnter).then([&] {
      shown = {trimmed_text(1, 12, 78), trimmed_text(1, 13, 78)};
    });
    script().key(kb::kEnter);
    try {
      reply(code, editor);
    } catch (const pc::ScriptExhausted&) {
    }
    script().clear();
    return shown;
  }
};

// The editor's exit status is not looked at: whatever it is, the text is
// posted. Only an editor ended by a signal keeps its text aside.
TEST_F(EditorEndTest, AnyExitStatusPostsOnlyASignalKeeps) {
  const struct {
    const char* what;
    const char* editor;   // the command, "%1" for the work file
    const char* ending;   // the script's last line
    const char* notice;   // "" when the text is posted
  } cases[] = {
      {"exit 0", "sh ed.sh %1", "exit 0", ""},
      {"exit 1", "sh ed.sh %1", "exit 1", ""},
      {"exit 2", "sh ed.sh %1", "exit 2", ""},
      {"exit 200", "sh ed.sh %1", "exit 200", ""},
      {"exit 255", "sh ed.sh %1", "exit 255", ""},
      {"SIGKILL", "sh ed.sh %1", "kill -KILL $$", "EDITOR ENDED BY SIGNAL 9 - TEXT KEPT IN message.001"},
      {"SIGTERM", "sh ed.sh %1", "kill -TERM $$", "EDITOR ENDED BY SIGNAL 15 - TEXT KEPT IN message.001"},
      {"SIGHUP", "sh ed.sh %1", "kill -HUP $$", "EDITOR ENDED BY SIGNAL 1 - TEXT KEPT IN message.001"},
      // A command the shell runs as its child: it reports 128 + n.
      {"a list, exit 200", "true; sh ed.sh %1", "exit 200", ""},
      {"a list, SIGKILL", "true; sh ed.sh %1", "kill -KILL $$",
       "EDITOR ENDED BY SIGNAL 9 - TEXT KEPT IN message.001"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("MAIL.rsp");
    std::filesystem::remove("message.001");
    const Shown shown = reply_with(std::string("printf 'text' > \"$1\"\n") + c.ending + "\n",
                                   CMD_REPLY, c.editor);
    EXPECT_EQ(shown.line, c.notice);
    if (*c.notice == '\0') {
      EXPECT_EQ(read_file("MAIL.rsp").substr(337), "text\x1a");
      EXPECT_FALSE(std::filesystem::exists("message.001"));
    } else {
      EXPECT_FALSE(std::filesystem::exists("MAIL.rsp"));
      EXPECT_EQ(read_file("message.001"), "text");
    }
    EXPECT_FALSE(std::filesystem::exists("message.txt"));
  }
}

TEST_F(EditorEndTest, AnEditorThatCannotBeRunIsNamedAndTheQuoteKept) {
  write_file("noexec.sh", "printf 'never' > \"$1\"\n");  // not executable
  const struct {
    const char* what;
    const char* editor;
    int code;
    Shown notice;
    const char* kept;  // message.001's text, nullptr when none
  } cases[] = {
      {"not found, ALT+A", "no-such-editor -x %1", CMD_REPLY_QUOTE,
       {"EDITOR NOT FOUND: no-such-editor -x message.txt",
        "REPLY NOT SAVED - TEXT KEPT IN message.001"},
       "\r\r\nHello there\r\r\nBye"},
      {"not found, A", "no-such-editor %1", CMD_REPLY,
       {"EDITOR NOT FOUND: no-such-editor message.txt", "REPLY NOT SAVED"}, nullptr},
      {"not executable, ALT+A", "./noexec.sh %1", CMD_REPLY_QUOTE,
       {"EDITOR CANNOT BE RUN: ./noexec.sh message.txt",
        "REPLY NOT SAVED - TEXT KEPT IN message.001"},
       "\r\r\nHello there\r\r\nBye"},
      {"in a list, not found", "true; no-such-editor %1", CMD_REPLY,
       {"EDITOR NOT FOUND: true; no-such-editor message.txt", "REPLY NOT SAVED"}, nullptr},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::filesystem::remove("message.001");
    Shown shown;
    script().text("t").key(kb::kEnter).then([&] {
      shown = {trimmed_text(1, 12, 78), trimmed_text(1, 13, 78)};
    });
    script().key(kb::kEnter);
    reply(c.code, c.editor);
    EXPECT_EQ(shown.line, c.notice.line);
    EXPECT_EQ(shown.second, c.notice.second);
    EXPECT_FALSE(std::filesystem::exists("MAIL.rsp"));
    EXPECT_FALSE(std::filesystem::exists("message.txt"));
    if (c.kept) {
      EXPECT_EQ(read_file("message.001"), c.kept);
    } else {
      EXPECT_FALSE(std::filesystem::exists("message.001"));
    }
  }
}

TEST_F(EditorEndTest, ALongCommandIsCutToTheBox) {
  const std::string editor = "no-such-editor " + std::string(100, 'x') + " %1";
  const Shown shown = reply_with("", CMD_REPLY, editor.c_str());
  EXPECT_EQ(shown.line.size(), 76u) << shown.line;
  EXPECT_TRUE(shown.line.starts_with("EDITOR NOT FOUND: no-such-editor xxx")) << shown.line;
  EXPECT_TRUE(shown.line.ends_with("...")) << shown.line;
}

// A message.txt found when a reply starts is an earlier reply that did not
// end (its editor or the program killed): it is kept first, then the reply
// goes on as usual.
TEST_F(ComposeTest, AnEarlierRepliesWorkFileIsKeptFirst) {
  write_file("message.txt", "written before a crash");
  write_file("message.001", "kept long ago");
  std::string notice;
  script().then([&] { notice = trimmed_text(1, 12, 78); }).key(kb::kEnter);
  script().text("Q").key(kb::kEnter);
  reply(CMD_REPLY_QUOTE);
  EXPECT_EQ(notice, "message.txt OF AN EARLIER REPLY KEPT IN message.002");
  EXPECT_EQ(read_file("message.002"), "written before a crash");
  EXPECT_EQ(read_file("message.001"), "kept long ago");
  EXPECT_EQ(read_file("seen.txt"), "\r\r\nHello there\r\r\nBye") << "the editor got the quote";
  EXPECT_EQ(read_file("MAIL.rsp").substr(337), "\r\r\nHello there\r\r\nByeMy reply\n\x1a");
}

// In a UTF-8 locale the editor gets UTF-8 with LF line ends, and what it
// leaves comes back as CP437 with CR LF.
class Utf8ComposeTest : public ComposeTest {
 protected:
  void SetUp() override {
    ComposeTest::SetUp();
    const locale_t probe = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
    if (!probe) GTEST_SKIP() << "no C.UTF-8 locale here";
    ::freelocale(probe);
    body_ = "The Sysop\r\n01/01/92\r\nCaf\x82 \xC9\xCD\xBB\x03" "5!\r\nBye";
  }
  EnvGuard utf8_{"LC_ALL", "C.UTF-8"};
  EnvGuard charset_{"QUILLPAK_CHARSET", std::nullopt};
};

TEST_F(Utf8ComposeTest, TheQuoteIsUtf8AndTheReplyCp437) {
  write_file("ed.sh",
             "cp \"$1\" seen.txt; printf '\\342\\200\\234quotes\\342\\200\\235 and "
             "caf\\303\\251\\nline two\\n' >> \"$1\"\n");
  script().text("Q").key(kb::kEnter);
  reply(CMD_REPLY_QUOTE);
  EXPECT_EQ(read_file("seen.txt"), "\nCafé ╔═╗!\nBye");
  EXPECT_EQ(read_file("MAIL.rsp").substr(337),
            "\r\nCaf\x82 \xC9\xCD\xBB!\r\nBye\"quotes\" and caf\x82\r\nline two\r\n\x1a");
}

TEST_F(Utf8ComposeTest, BytesThatAreNotUtf8StayAndCp437KeepsEveryByte) {
  // An editor that writes CP437 itself: the bytes stay, the line ends turn.
  write_file("ed.sh", "printf 'caf\\202\\n' > \"$1\"\n");
  script().text("A").key(kb::kEnter);
  reply(CMD_REPLY);
  EXPECT_EQ(read_file("MAIL.rsp").substr(337), "caf\x82\r\n\x1a");

  // QUILLPAK_CHARSET=cp437: every byte as it is, both ways.
  std::filesystem::remove("MAIL.rsp");
  const EnvGuard cp437("QUILLPAK_CHARSET", "cp437");
  write_file("ed.sh", "cp \"$1\" seen.txt; printf '\\342\\200\\234x\\n' >> \"$1\"\n");
  script().text("Q").key(kb::kEnter);
  reply(CMD_REPLY_QUOTE);
  EXPECT_EQ(read_file("seen.txt"), "\r\r\nCaf\x82 \xC9\xCD\xBB!\r\r\nBye");
  EXPECT_EQ(read_file("MAIL.rsp").substr(337),
            "\r\r\nCaf\x82 \xC9\xCD\xBB!\r\r\nBye\xE2\x80\x9Cx\n\x1a");
}

}  // namespace
