// The reply list: the response file's replies one a line; Enter shows one,
// E edits it, Del or K deletes it, ESC leaves with the screen as it was.
#include "reader/reply_list.hpp"

#include <gtest/gtest.h>
#include <locale.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "platform/pc/keyboard.hpp"
#include "reader/format/response_file.hpp"
#include "screen/screen.hpp"
#include "support/env_guard.hpp"
#include "support/reader_fixture.hpp"

namespace fs = std::filesystem;
namespace kb = pc::keyboard;
using namespace testing_pc;

namespace {

struct Shown {
  std::string line, second;
};

std::string record(const char* title, const char* sub, const char* sender) {
  reply_record r{};
  std::strcpy(r.title, title);
  std::strcpy(r.sub_name, sub);
  std::strcpy(r.tag, kReplyTag);
  std::strcpy(r.replied_title, "Original");
  std::strcpy(r.replied_sender, sender);
  const auto b = encode_reply(r);
  return {b.begin(), b.end()};
}

class ReplyListTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    write_file("MAIL.rsp", kOne + kTwo);
  }
  void list(const char* editor = "sh ed.sh %1") {
    try {
      show_reply_list("MAIL.rsp", editor);
    } catch (const pc::ScriptExhausted&) {
      ADD_FAILURE() << "the list wanted more keys";
    }
  }
  const std::string kOne = record("First one\r", "Main Board", "The Sysop") + "One\r\n\x1a";
  const std::string kTwo = record("Second", "Art Gallery", "Pixel Pusher") + "Two\r\n\x1a";
  EnvGuard locale_{"LC_ALL", "C"};
};

// Row r of the screen without the blanks around it.
std::string row(int r) { return trimmed_text(0, r, 80); }
// The list's line for entry n from 1 (the marker's column first), as far
// as its text goes.
std::string entry(int n, int len = 66) { return text_at(2, 9 + n, len); }
// The text in the notice box.
std::string notice_line() { return trimmed_text(1, 12, 78); }

TEST_F(ReplyListTest, OneLineAReplyAndTheScreenAsItWasAfter) {
  screen_puts("the reader screen", 5, 3, 0x1E);
  const std::string before = screen_bytes();
  std::string first, second, third;
  script().then([&] {
    first = entry(1, 66);
    second = entry(2, 69);
    third = entry(3, 3);
  });
  script().key(kb::kEsc);
  list();
  EXPECT_EQ(first, "* 1  First one                     Main Board            The Sysop");
  EXPECT_EQ(second, "  2  Second                        Art Gallery           Pixel Pusher");
  EXPECT_EQ(third, std::string(3, '\0')) << "two replies, two lines";
  EXPECT_EQ(screen_bytes(), before);
  EXPECT_EQ(read_file("MAIL.rsp"), kOne + kTwo);
}

TEST_F(ReplyListTest, EnterShowsTheReplyWithItsFieldsThenTheListAgain) {
  std::vector<std::string> shown;
  std::string marked;
  script().key(kb::kDown).key(kb::kEnter).then([&] {
    for (int r = 0; r < 6; ++r) shown.push_back(row(r));
  });
  script().key(kb::kSpace).then([&] { marked = entry(2, 12); }).key(kb::kEsc);
  list();
  EXPECT_EQ(shown, (std::vector<std::string>{"Reply 2/2: Second", "Sub Name  : Art Gallery",
                                             "Replied To: Original", "Sender    : Pixel Pusher",
                                             "", "Two"}));
  EXPECT_EQ(marked, "* 2  Second ") << "the list is back on the same reply";
}

TEST_F(ReplyListTest, EditPutsTheEditorsTextInItsPlace) {
  // The editor sees the text without its end byte, and adds a line.
  write_file("ed.sh", "cp \"$1\" seen.txt; printf 'more\\r\\n' >> \"$1\"\n");
  script().key(kb::kDown).key(reply_keys::kLowerE).key(kb::kEsc);
  list();
  EXPECT_EQ(read_file("seen.txt"), "Two\r\n");
  EXPECT_EQ(read_file("MAIL.rsp"), kOne + kTwo.substr(0, 337) + "Two\r\nmore\r\n\x1a");
  EXPECT_FALSE(fs::exists("message.txt"));
}

std::uint16_t key_of(char c) { return kb::code_for_ascii(static_cast<std::uint8_t>(c)); }

TEST(ReplyKeys, AreTheLettersAsTyped) {
  EXPECT_EQ(reply_keys::kUpperR, key_of('R'));
  EXPECT_EQ(reply_keys::kLowerR, key_of('r'));
  EXPECT_EQ(reply_keys::kUpperE, key_of('E'));
  EXPECT_EQ(reply_keys::kLowerE, key_of('e'));
  EXPECT_EQ(reply_keys::kUpperK, key_of('K'));
  EXPECT_EQ(reply_keys::kLowerK, key_of('k'));
}

TEST_F(ReplyListTest, DeleteAsksFirst) {
  std::string question, after_no, after_yes, notice;
  script().key(reply_keys::kUpperK).then([&] { question = notice_line(); });
  script().key(key_of('x')).key(key_of('n')).then([&] { after_no = entry(1, 15); });
  // Del on the first reply; ESC at the question is a no as well.
  script().key(kb::kDel).key(kb::kEsc).key(reply_keys::kLowerK).key(key_of('Y'));
  script().then([&] { after_yes = entry(1, 12); });
  script().key(kb::kDel).key(key_of('y')).then([&] { notice = notice_line(); }).key(kb::kEnter);
  list();
  EXPECT_EQ(question, "DELETE REPLY 1 \"First one\"? (Y/N)");
  EXPECT_EQ(after_no, "* 1  First one ");
  EXPECT_EQ(after_yes, "* 1  Second ");
  EXPECT_EQ(notice, "NO REPLIES WRITTEN TO THIS PACKET YET");
  EXPECT_FALSE(fs::exists("MAIL.rsp")) << "no reply left: no response file";
}

TEST_F(ReplyListTest, DeletingLeavesTheOtherRepliesByteForByte) {
  const std::string three = record("Third", "Chat", "Anyone") + "3\x1a";
  write_file("MAIL.rsp", kOne + kTwo + three);
  script().key(kb::kDown).key(kb::kDel).key(key_of('y')).key(kb::kEsc);
  list();
  EXPECT_EQ(read_file("MAIL.rsp"), kOne + three);
}

TEST_F(ReplyListTest, NoRepliesOrNoFileToRead) {
  const struct {
    const char* what;
    void (*make)();
    const char* notice;
  } cases[] = {
      {"no file", [] { fs::remove("MAIL.rsp"); }, "NO REPLIES WRITTEN TO THIS PACKET YET"},
      {"a link", [] {
         write_file("elsewhere", "x");
         fs::create_symlink("elsewhere", "MAIL.rsp");
       }, "REPLIES CANNOT BE READ (MAIL.rsp is a link)"},
      {"a directory", [] { fs::create_directory("MAIL.rsp"); },
       "REPLIES CANNOT BE READ (MAIL.rsp is not a file)"},
      {"no reply in it", [] { write_file("MAIL.rsp", "not ours"); },
       "MAIL.rsp CANNOT BE CHANGED: 8 BYTES AT ITS END ARE NO REPLY"},
  };
  for (const auto& c : cases) {
    fs::remove_all("MAIL.rsp");
    c.make();
    const std::string before = screen_bytes();
    std::string notice;
    script().then([&] { notice = trimmed_text(1, 12, 78); }).key(kb::kEnter);
    list();
    EXPECT_EQ(notice, c.notice) << c.what;
    EXPECT_EQ(screen_bytes(), before) << c.what;
  }
}

// A file that is not replies alone is read, never rewritten.
TEST_F(ReplyListTest, ADamagedFileIsListedButNotChanged) {
  const std::string torn = kOne + kTwo + record("Third", "Chat", "x").substr(0, 100);
  write_file("MAIL.rsp", torn);
  write_file("ed.sh", "printf 'new' > \"$1\"\n");
  std::vector<Shown> notices;
  const auto look = [&] { notices.push_back({trimmed_text(1, 12, 78), trimmed_text(1, 13, 78)}); };
  std::string listed;
  script().then(look).key(kb::kEnter);
  script().then([&] { listed = entry(2, 12); });
  script().key(reply_keys::kUpperE).then(look).key(kb::kEnter);
  script().key(kb::kDel).then(look).key(kb::kEnter).key(kb::kEsc);
  list();
  const Shown cannot{"MAIL.rsp CANNOT BE CHANGED: 100 BYTES AT ITS END ARE NO REPLY", ""};
  ASSERT_EQ(notices.size(), 3u);
  EXPECT_EQ(notices[0].line, cannot.line);
  EXPECT_EQ(notices[0].second, "ITS REPLIES CAN BE READ");
  EXPECT_EQ(notices[1].line, cannot.line);
  EXPECT_EQ(notices[2].line, cannot.line);
  EXPECT_EQ(listed, "  2  Second ") << "what could be read is listed";
  EXPECT_EQ(read_file("MAIL.rsp"), torn);
  EXPECT_FALSE(fs::exists("message.txt"));
}

TEST_F(ReplyListTest, AnEditThatCannotBeSavedKeepsItsText) {
  const struct {
    const char* what;
    const char* editor_script;
    Shown notice;
    const char* kept;
  } cases[] = {
      // Another reply came while the editor ran.
      {"the file changed meanwhile",
       "printf 'new text' > \"$1\"; cat other.rsp >> MAIL.rsp\n",
       {"REPLY NOT CHANGED (it changed meanwhile) - TEXT KEPT IN message.001", ""}, "new text"},
      {"the editor killed", "printf 'half' > \"$1\"; kill -9 $$\n",
       {"EDITOR ENDED BY SIGNAL 9 - TEXT KEPT IN message.001", ""}, "half"},
      {"nothing left", "rm -f \"$1\"\n", {"THE EDITOR LEFT NO TEXT - REPLY NOT CHANGED", ""}, nullptr},
  };
  write_file("other.rsp", record("Other", "Chat", "y") + "3\x1a");
  for (const auto& c : cases) {
    write_file("MAIL.rsp", kOne + kTwo);
    fs::remove("message.001");
    write_file("ed.sh", c.editor_script);
    Shown notice;
    script().key(reply_keys::kUpperE).then([&] {
      notice = {trimmed_text(1, 12, 78), trimmed_text(1, 13, 78)};
    });
    script().key(kb::kEnter).key(kb::kEsc);
    list();
    EXPECT_EQ(notice.line, c.notice.line) << c.what;
    EXPECT_TRUE(read_file("MAIL.rsp").starts_with(kOne + kTwo)) << c.what;
    if (c.kept) {
      EXPECT_EQ(read_file("message.001"), c.kept) << c.what;
    } else {
      EXPECT_FALSE(fs::exists("message.001")) << c.what;
    }
    EXPECT_FALSE(fs::exists("message.txt")) << c.what;
  }
}

TEST_F(ReplyListTest, AnEarlierWorkFileIsKeptBeforeAnEdit) {
  write_file("message.txt", "from a crash");
  write_file("ed.sh", "printf 'edited' > \"$1\"\n");
  std::string notice;
  script().key(reply_keys::kUpperE).then([&] { notice = trimmed_text(1, 12, 78); });
  script().key(kb::kEnter).key(kb::kEsc);
  list();
  EXPECT_EQ(notice, "message.txt OF AN EARLIER REPLY KEPT IN message.001");
  EXPECT_EQ(read_file("message.001"), "from a crash");
  EXPECT_EQ(read_file("MAIL.rsp"), kOne.substr(0, 337) + "edited\x1a" + kTwo);
}

TEST_F(ReplyListTest, InAUtf8LocaleTheEditorGetsUtf8) {
  const locale_t probe = ::newlocale(LC_CTYPE_MASK, "C.UTF-8", static_cast<locale_t>(nullptr));
  if (!probe) GTEST_SKIP() << "no C.UTF-8 locale here";
  ::freelocale(probe);
  const EnvGuard utf8("LC_ALL", "C.UTF-8");
  const EnvGuard charset("QUILLPAK_CHARSET", std::nullopt);
  write_file("MAIL.rsp", record("Caf\x82", "Main", "x") + "Caf\x82 \xC9\xCD\xBB\r\n\x1a");
  write_file("ed.sh", "cp \"$1\" seen.txt; printf '\\342\\200\\234ok\\342\\200\\235\\n' >> \"$1\"\n");
  script().key(reply_keys::kUpperE).key(kb::kEsc);
  list();
  EXPECT_EQ(read_file("seen.txt"), "Café ╔═╗\n");
  EXPECT_EQ(read_file("MAIL.rsp"),
            record("Caf\x82", "Main", "x") + "Caf\x82 \xC9\xCD\xBB\r\n\"ok\"\r\n\x1a");
}

}  // namespace
