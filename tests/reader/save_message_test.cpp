// S in the reader: the box that asks for a file name, the bytes appended,
// the name offered next time, and the notices for files that cannot take
// the text.
#include "reader/save_message.hpp"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/pc/keyboard.hpp"
#include "reader/reader_screen.hpp"
#include "reader/reader_state.hpp"
#include "support/env_guard.hpp"
#include "support/reader_fixture.hpp"

using namespace testing_pc;
namespace fs = std::filesystem;
namespace kb = pc::keyboard;

namespace {

const char kMessages[] = R"(
sub Main Board
title: Caf\x82 news
from: Jos\x82
date: 12/31/91 09:00
|Line one
|\c5Green \xC9\xCD\xBB
end
title: Not saved
from: Zed
date: 02/02/92 11:30
|Only the first message is saved here.
end
)";

// The first message as the save writes it, in each character set.
const char kFirstUtf8[] =
    "Sub: Main Board\nTitle: Café news\nFrom: José\nDate: 12/31/91 09:00\n\n"
    "Line one\nGreen ╔═╗\n\n";
const char kFirstCp437[] =
    "Sub: Main Board\nTitle: Caf\x82 news\nFrom: Jos\x82\nDate: 12/31/91 09:00\n\n"
    "Line one\nGreen \xC9\xCD\xBB\n\n";

std::string trimmed_row(int row) {
  std::string t = row_text(row);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
  return t;
}

class SaveMessageTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    packets_ = dir() / "packets";
    fs::create_directory(packets_);
    reader_state.rsp_path = (packets_ / "MAIL.rsp").string();
    message_ = first_message(kMessages);
    ASSERT_TRUE(message_.file);
  }
  // The first message on the screen, the keys, then ESC out of the reader.
  void view() {
    script().key(kb::kEsc);
    EXPECT_EQ(view_message(*message_.file, message_.header, message_.body, name_line_), CMD_QUIT);
    EXPECT_TRUE(script().exhausted()) << "keys left over";
    script().clear();
  }
  // S, the field emptied by backspaces, then `name` and Enter; the notice
  // goes in notice_ once the keys have run (view()).
  void save_as(const std::string& name, int backspaces = 8) {
    notice_.clear();
    script().key(kb::kUpperS);
    for (int i = 0; i < backspaces; ++i) script().key(kb::kBackspace);
    script().text(name).key(kb::kEnter).then([this] { notice_ = trimmed_row(12); }).key(kb::kSpace);
  }

  EnvGuard charset_{"QUILLPAK_CHARSET", std::nullopt};
  EnvGuard locale_{"LC_ALL", "C.UTF-8"};
  fs::path packets_;
  FirstMessage message_;
  char name_line_[kTextBuffer] = {};
  std::string notice_;
};

TEST_F(SaveMessageTest, TheBoxOffersThePacketsNameThenAppends) {
  std::string before, caption, where, field, notice, after;
  bool field_attr = false;
  script().then([&] { before = screen_bytes(); }).key(kb::kLowerS);
  script().then([&] {
    caption = trimmed_row(10);
    where = trimmed_row(11);
    field = text_at(1, 12, 76);
    field_attr = attrs_are(1, 12, 76, 0x1E);
  });
  script().key(kb::kEnter).then([&] { notice = trimmed_row(12); }).key(kb::kSpace);
  script().then([&] { after = screen_bytes(); });
  view();
  EXPECT_NE(caption.find(" SAVE MESSAGE AS TEXT, FILE NAME "), std::string::npos) << caption;
  EXPECT_NE(where.find("In " + packets_.string() + "/ unless the name says where"),
            std::string::npos)
      << where;
  EXPECT_EQ(field, "MAIL.txt" + std::string(68, ' '));
  EXPECT_TRUE(field_attr) << "the input field, yellow on blue";
  const fs::path saved = packets_ / "MAIL.txt";
  EXPECT_NE(notice.find("MESSAGE SAVED TO " + saved.string()), std::string::npos) << notice;
  EXPECT_EQ(after, before) << "the reader screen comes back";
  EXPECT_EQ(read_file(saved), kFirstUtf8);

  view();  // no S: nothing more
  save_as("", 0);
  view();
  EXPECT_EQ(read_file(saved), std::string(kFirstUtf8) + kFirstUtf8) << "appended";
}

TEST_F(SaveMessageTest, Cp437WhenTheLocaleIsNotUtf8) {
  EnvGuard c{"LC_ALL", "C"};
  save_as("", 0);
  view();
  EXPECT_EQ(read_file(packets_ / "MAIL.txt"), kFirstCp437);
}

TEST_F(SaveMessageTest, TheNameChosenIsOfferedNextTime) {
  save_as("keep.txt");
  view();
  std::string field;
  script().key(kb::kUpperS).then([&] { field = trimmed_text(1, 12, 76); }).key(kb::kEsc);
  view();
  EXPECT_EQ(field, "keep.txt");
  EXPECT_EQ(read_file(packets_ / "keep.txt"), kFirstUtf8);
  EXPECT_FALSE(fs::exists(packets_ / "MAIL.txt"));

  // Typing the default again makes it the default once more: the next
  // packet offers its own name.
  save_as("MAIL.txt");
  view();
  reader_state.rsp_path = (packets_ / "OTHER.rsp").string();
  script().key(kb::kUpperS).then([&] { field = trimmed_text(1, 12, 76); }).key(kb::kEsc);
  view();
  EXPECT_EQ(field, "OTHER.txt");
}

TEST_F(SaveMessageTest, WhereATypedNameGoes) {
  EnvGuard home{"HOME", dir().string()};
  const std::string rsp = "/srv/pk/MAIL.rsp";
  struct Case {
    const char* name;
    std::string path;
  } cases[] = {
      {"x.txt", "/srv/pk/x.txt"},
      {"sub/x.txt", "/srv/pk/sub/x.txt"},
      {"/tmp/x.txt", "/tmp/x.txt"},
      {"~/x.txt", dir().string() + "/x.txt"},
      {"~x.txt", "/srv/pk/~x.txt"},
  };
  for (const Case& c : cases) EXPECT_EQ(save_path_for(c.name, rsp), c.path) << c.name;
  EXPECT_EQ(save_path_for("x.txt", "MAIL.rsp"), "x.txt") << "the current directory";
  EXPECT_EQ(offered_save_name("/srv/pk/MAIL.rsp", ""), "MAIL.txt");
  EXPECT_EQ(offered_save_name("MAIL.QZ1.rsp", ""), "MAIL.QZ1.txt");
  EXPECT_EQ(offered_save_name("/srv/pk/MAIL.rsp", "keep.txt"), "keep.txt");
}

TEST_F(SaveMessageTest, EscOrAnEmptyNameSavesNothing) {
  std::string before, after;
  script().then([&] { before = screen_bytes(); }).key(kb::kUpperS).text("x").key(kb::kEsc);
  script().then([&] { after = screen_bytes(); }).key(kb::kUpperS);
  for (int i = 0; i < 8; ++i) script().key(kb::kBackspace);  // every byte of the name
  script().key(kb::kEnter);
  view();
  EXPECT_EQ(after, before);
  EXPECT_EQ(listing(packets_), std::vector<std::string>{});
}

TEST_F(SaveMessageTest, FilesThatCannotTakeTheTextAreLeftAsTheyWere) {
  fs::create_directory(packets_ / "adir");
  ASSERT_EQ(::mkfifo((packets_ / "fifo").c_str(), 0600), 0);
  write_file(packets_ / "old.txt", "old text\n");
  fs::create_symlink(packets_ / "old.txt", packets_ / "link.txt");
  struct Case {
    const char* name;
    const char* why;
  } cases[] = {
      {"adir", "NOT SAVED, is a directory: "},
      {"fifo", "NOT SAVED, is not a regular file: "},
      {"link.txt", "NOT SAVED, is a symbolic link: "},
      {"gone/x.txt", "NOT SAVED, No such file or directory: "},
  };
  for (const Case& c : cases) {
    save_as(c.name);
    view();
    const std::string notice = notice_;
    EXPECT_NE(notice.find(std::string(" ") + c.why), std::string::npos) << notice;
    EXPECT_NE(notice.find(std::string("/") + c.name + " "), std::string::npos) << notice;
  }
  EXPECT_EQ(read_file(packets_ / "old.txt"), "old text\n");
  EXPECT_TRUE(fs::is_empty(packets_ / "adir"));
  EXPECT_FALSE(fs::exists(packets_ / "gone"));
}

TEST_F(SaveMessageTest, AFullDiskCutsTheFileBack) {
  write_file(packets_ / "old.txt", "old text\n");
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 40;
  std::string notice;
  script().key(kb::kUpperS).then([&] { setrlimit(RLIMIT_FSIZE, &small); });
  for (int i = 0; i < 8; ++i) script().key(kb::kBackspace);
  script().text("old.txt").key(kb::kEnter).then([&] {
    setrlimit(RLIMIT_FSIZE, &old);
    notice = trimmed_row(12);
  });
  script().key(kb::kSpace);
  view();
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_NE(notice.find("NOT SAVED, File too large: "), std::string::npos) << notice;
  EXPECT_EQ(read_file(packets_ / "old.txt"), "old text\n");
}

TEST_F(SaveMessageTest, AnUnwritableDirectory) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes anywhere";
  fs::permissions(packets_, fs::perms::owner_read | fs::perms::owner_exec);
  save_as("", 0);
  view();
  const std::string notice = notice_;
  fs::permissions(packets_, fs::perms::owner_all);
  EXPECT_NE(notice.find("NOT SAVED, Permission denied: "), std::string::npos) << notice;
  EXPECT_EQ(listing(packets_), std::vector<std::string>{});
}

TEST_F(SaveMessageTest, ControlBytesInTheNameAreRefused) {
  // An arrow key in the field stores its 0 and scan code.
  std::string notice;
  script().key(kb::kUpperS).key(kb::kLeft).key(kb::kEnter);
  script().then([&] { notice = trimmed_row(12); }).key(kb::kSpace);
  view();
  EXPECT_NE(notice.find("NOT SAVED, a control byte in the name"), std::string::npos) << notice;
  EXPECT_EQ(listing(packets_), std::vector<std::string>{});
}

TEST_F(SaveMessageTest, ALongPathIsShortenedInItsMiddle) {
  const fs::path deep = packets_ / std::string(60, 'd') / std::string(60, 'e');
  fs::create_directories(deep);
  reader_state.rsp_path = (deep / "MAIL.rsp").string();
  save_as("", 0);
  view();
  const std::string notice = notice_;
  EXPECT_TRUE(fs::exists(deep / "MAIL.txt"));
  // Frame, a blank column, a blank, then the text as wide as the box holds.
  EXPECT_EQ(notice.find(" MESSAGE SAVED TO " + packets_.string().substr(0, 10)), 1u) << notice;
  EXPECT_NE(notice.find("...eeeee"), std::string::npos) << notice;
  EXPECT_NE(notice.find("/MAIL.txt"), std::string::npos) << notice;
  ASSERT_EQ(notice.size(), 80u);
  EXPECT_EQ(notice[0], '\xBA') << "the frame stays";
  EXPECT_EQ(notice[79], '\xBA');
  EXPECT_EQ(notice[78], ' ');
}

}  // namespace
