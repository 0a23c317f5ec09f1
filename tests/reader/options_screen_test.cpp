// The options read at start-up, and the CONFIGURATION OPTIONS screen.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/pc/console.hpp"
#include "platform/pc/keyboard.hpp"
#include "platform/pc/mouse.hpp"
#include "platform/pc/video.hpp"
#include "reader/options_screen.hpp"
#include "reader/reader_state.hpp"
#include "support/pc_fixture.hpp"
#include "wnlib/wnlib.hpp"

namespace fs = std::filesystem;

namespace {

using pc::keyboard::kEnter;
using pc::keyboard::kEsc;
using testing_pc::attr_at;
using testing_pc::attrs_are;
using testing_pc::row_text;
using testing_pc::text_at;

using testing_pc::read_file;
using testing_pc::write_file;

class ConfigTest : public testing_pc::PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
    reader_reset_state();
    dir_ = fs::temp_directory_path() /
           ("quillpak-config-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    cfg_ = dir_ / "quillpak.cfg";
    ::unsetenv("QUILLPAK_CFG");
  }
  void TearDown() override {
    fs::remove_all(dir_);
    reader_reset_state();
    PcTest::TearDown();
  }
  void read(Options& o, const fs::path& p) { read_config(p.c_str(), o); }
  fs::path dir_, cfg_;
};

TEST_F(ConfigTest, NoticeAndPauseOnlyWhenTheFileOpens) {
  Options o;
  read(o, dir_ / "missing.cfg");
  read(o, dir_);  // a directory
  EXPECT_EQ(script().slept_ms(), 0);
  EXPECT_EQ(row_text(0), std::string(80, ' '));

  write_file(cfg_, "x\n");
  read(o, cfg_);
  EXPECT_EQ(script().slept_ms(), 1000);
  EXPECT_EQ(text_at(0, 0, 41), "READING QUILLPAK.CFG FOR USER DEFAULTS...");
  EXPECT_EQ(pc::video::get_cursor(0).row, 1);
  EXPECT_STREQ(o.packet_dir.data(), "x\n");
}

TEST_F(ConfigTest, AFileThatCannotBeWrittenIsNotRead) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  write_file(cfg_, "/pk/\nY\n");
  fs::permissions(cfg_, fs::perms::owner_read);
  Options o;
  read(o, cfg_);
  EXPECT_STREQ(o.packet_dir.data(), "");
  EXPECT_EQ(script().slept_ms(), 0);
}

// The options screen.
class OptionsScreenTest : public ConfigTest {
 protected:
  void run() { options_screen(cfg_.c_str(), o_); }
  void preset() {
    std::strcpy(o_.packet_dir.data(), "/old/\n");
    std::strcpy(o_.delete_after.data(), "N\n");
    std::strcpy(o_.editor_cmd.data(), "old %1\n");
    write_file(cfg_, "/old/\r\nN\r\nold %1\r\n");
  }
  Options o_;
};

TEST_F(OptionsScreenTest, ScreenAndPrompts) {
  script()
      .then([] {
        EXPECT_EQ(text_at(29, 5, 23), " CONFIGURATION OPTIONS ");
        EXPECT_TRUE(attrs_are(29, 5, 23, 0x04));
        EXPECT_EQ(attr_at(0, 5), 0x01);
        EXPECT_EQ(text_at(21, 15, 39), "  Press ESC Key or Click Mouse To Exit ");
        EXPECT_EQ(text_at(7, 6, 64),
                  "Defining New Options COMPLETELY overwrites previous definitions.");
        EXPECT_TRUE(attrs_are(7, 6, 64, 0x1F));
        EXPECT_EQ(text_at(1, 8, 71),
                  "Directory Where Your Mail Packets Reside: (Blank For Current Directory)");
        EXPECT_EQ(text_at(1, 9, 59),
                  "Remember To Add Trailing Backslash. (EXAMPLE: C:\\PACKETS\\ )");
        EXPECT_TRUE(attrs_are(1, 8, 71, 0x0F));
        EXPECT_TRUE(attrs_are(1, 10, 70, 0x1E));
        EXPECT_EQ(text_at(1, 11, 10), std::string(10, ' ')) << "asked one at a time";
      })
      .text("/pk/")
      .key(kEnter)
      .then([] {
        EXPECT_EQ(text_at(1, 11, 34), "Delete Packet After Reading? (Y/N)");
        EXPECT_TRUE(attrs_are(1, 12, 1, 0x1E));
        EXPECT_EQ(attr_at(2, 12), 0x0F);
      })
      .text("y")
      .key(kEnter)
      .then([] {
        EXPECT_EQ(text_at(1, 13, 73),
                  "Text Editor Command-Line. Put %1 Where MESSAGE.TXT Should Be Substituted ");
        EXPECT_TRUE(attrs_are(1, 14, 70, 0x1E));
      })
      .text("vi %1")
      .key(kEnter);
  run();
  for (int r = 5; r <= 15; ++r) {
    EXPECT_EQ(row_text(r), std::string(80, ' ')) << r;
    EXPECT_TRUE(attrs_are(0, r, 80, 0x0F)) << r;
  }
  const auto c = pc::video::get_cursor(0);
  EXPECT_EQ(c.col, 1);
  EXPECT_EQ(c.row, 25);
  EXPECT_STREQ(o_.packet_dir.data(), "/pk/\r");
  EXPECT_STREQ(o_.delete_after.data(), "y");
  EXPECT_STREQ(o_.editor_cmd.data(), "vi %1\r");
  EXPECT_EQ(read_file(cfg_), "/pk/\r\r\ny\r\nvi %1\r\r\n");
}

TEST_F(OptionsScreenTest, TheEnterAfterAOneLetterAnswerIsIgnored) {
  // "Y" fills the field: what follows up to the Enter is not stored.
  script().text("/pk/").key(kEnter).text("YES").key(kEnter).text("x").key(kEnter);
  run();
  EXPECT_STREQ(o_.delete_after.data(), "Y");
  EXPECT_STREQ(o_.editor_cmd.data(), "x\r");
  EXPECT_EQ(read_file(cfg_), "/pk/\r\r\nY\r\nx\r\r\n");
}

TEST_F(OptionsScreenTest, BlankAndFullDirectories) {
  script().key(kEnter).text("N").key(kEnter).text("e").key(kEnter);
  run();
  EXPECT_STREQ(o_.packet_dir.data(), "\r") << "a lone CR: the current directory";

  const std::string full(70, 'p');
  script().text(full).key(kEnter).text("N").key(kEnter).text("e").key(kEnter);
  run();
  EXPECT_EQ(std::string(o_.packet_dir.data()), full) << "all 70, no CR";
  EXPECT_EQ(read_file(cfg_), full + "\r\nN\r\ne\r\r\n");
}

TEST_F(OptionsScreenTest, EscapeAtEachPrompt) {
  struct Case {
    const char* what;
    int answered;  // prompts answered before ESC
    const char* editor_after;
  };
  const Case cases[] = {
      {"first prompt", 0, "old %1\n"},
      {"second prompt", 1, "old %1\n"},
      {"third prompt keeps what was typed", 2, "new"},
  };
  for (const Case& c : cases) {
    preset();
    if (c.answered >= 1) script().text("/new/").key(kEnter);
    if (c.answered >= 2) script().text("Y").key(kEnter).text("new");
    script().key(kEsc);
    run();
    EXPECT_STREQ(o_.packet_dir.data(), "/old/\n") << c.what;
    EXPECT_STREQ(o_.delete_after.data(), "N\n") << c.what;
    EXPECT_STREQ(o_.editor_cmd.data(), c.editor_after) << c.what;
    EXPECT_EQ(read_file(cfg_), "/old/\r\nN\r\nold %1\r\n") << c.what;
    EXPECT_EQ(row_text(10), std::string(80, ' ')) << c.what;
  }
}

TEST_F(OptionsScreenTest, AClickEndsTheScreenLikeEsc) {
  ms_reset();
  reader_state.mouse_in_use = 1;
  preset();
  script().text("/new/").key(kEnter).click(40, 20);
  run();
  EXPECT_STREQ(o_.packet_dir.data(), "/old/\n");
  EXPECT_EQ(read_file(cfg_), "/old/\r\nN\r\nold %1\r\n");
}

// The notice box's line, trimmed.
std::string notice_line() {
  std::string t = text_at(1, 12, 78);
  t.erase(0, t.find_first_not_of(' '));
  t.erase(t.find_last_not_of(' ') + 1);
  return t;
}

TEST_F(OptionsScreenTest, AnUnwritablePathKeepsTheOptionsInMemory) {
  const fs::path nowhere = dir_ / "no-such-dir" / "quillpak.cfg";
  std::string shown;
  script().text("/pk/").key(kEnter).text("Y").key(kEnter).text("ed %1").key(kEnter);
  script().then([&] { shown = notice_line(); }).key(kEnter);
  options_screen(nowhere.c_str(), o_);
  EXPECT_STREQ(o_.packet_dir.data(), "/pk/\r");
  EXPECT_STREQ(o_.delete_after.data(), "Y");
  EXPECT_STREQ(o_.editor_cmd.data(), "ed %1\r");
  EXPECT_FALSE(fs::exists(nowhere));
  EXPECT_EQ(shown, save_failure_text(nowhere.string(), ENOENT));
  EXPECT_EQ(shown.rfind("OPTIONS NOT SAVED IN ", 0), 0u) << shown;
  EXPECT_NE(shown.find("(No such file or directory)"), std::string::npos) << shown;
  EXPECT_EQ(script().steps_left(), 0u) << "the notice waited for its key";
  for (int r = 0; r < 25; ++r) EXPECT_EQ(row_text(r), std::string(80, ' ')) << "all cleared";
}

TEST_F(OptionsScreenTest, TheUsersDirectoryIsMadeOnTheFirstSave) {
  const fs::path file = dir_ / "home" / ".config" / "quillpak" / "quillpak.cfg";
  script().text("/pk/").key(kEnter).text("N").key(kEnter).text("e %1").key(kEnter);
  options_screen(file.c_str(), o_, /*make_directory=*/true);
  EXPECT_EQ(read_file(file), "/pk/\r\r\nN\r\ne %1\r\r\n");
  EXPECT_EQ(fs::status(file.parent_path()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(script().steps_left(), 0u) << "no notice";
}

TEST_F(OptionsScreenTest, SaveFailureTexts) {
  struct Case {
    std::string path;
    int why;
    std::string text;
  } cases[] = {
      {"/etc/q.cfg", EACCES, "OPTIONS NOT SAVED IN /etc/q.cfg (Permission denied)"},
      {"/no/such/q.cfg", ENXIO, "OPTIONS NOT SAVED IN /no/such/q.cfg (No such device or address)"},
      {"", ENOENT, "OPTIONS NOT SAVED: NO HOME DIRECTORY FOR THEM"},
  };
  for (const Case& c : cases) EXPECT_EQ(save_failure_text(c.path, c.why), c.text) << c.path;

  // ENXIO names a FIFO or a device as what it is.
  write_file(cfg_, "x");
  const std::string fifo = (dir_ / "fifo").string();
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_TRUE(save_failure_text(fifo, ENXIO).ends_with("/fifo (not a regular file)"));
  EXPECT_TRUE(save_failure_text("/dev/null", ENXIO).ends_with("/dev/null (not a regular file)"));
  EXPECT_TRUE(save_failure_text(cfg_.string(), ENXIO).ends_with(" (No such device or address)"));

  // A long path is shortened in its middle; the reason still shows whole.
  const std::string t = save_failure_text("/" + std::string(120, 'd') + "/quillpak.cfg", ENOSPC);
  EXPECT_EQ(t.size(), 76u) << t;
  EXPECT_NE(t.find("..."), std::string::npos) << t;
  EXPECT_TRUE(t.starts_with("OPTIONS NOT SAVED IN /ddd")) << t;
  EXPECT_TRUE(t.ends_with(".../quillpak.cfg (No space left on device)")) << t;
}

// The file is the user's own and may be a link, but it is read and written
// only when it is a regular file: a FIFO would wait for a writer for ever.
TEST_F(OptionsScreenTest, AFifoIsNeitherReadNorWritten) {
  const fs::path fifo = dir_ / "fifo.cfg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const fs::path link = dir_ / "link.cfg";
  fs::create_symlink(fifo, link);
  ::alarm(20);  // a read that waits ends the test rather than hanging it
  for (const fs::path& p : {fifo, link}) {
    Options o;
    read_config(p.c_str(), o);
    read_config(p.c_str(), o, /*read_only_ok=*/true);
    EXPECT_STREQ(o.packet_dir.data(), "") << p;
    EXPECT_EQ(script().slept_ms(), 0) << "no notice, no pause: " << p;

    std::string shown;
    script().text("/pk/").key(kEnter).text("N").key(kEnter).text("e %1").key(kEnter);
    script().then([&] { shown = notice_line(); }).key(kEnter);
    options_screen(p.c_str(), o_);
    EXPECT_EQ(shown, save_failure_text(p.string(), ENXIO)) << p;
    EXPECT_TRUE(shown.ends_with(" (not a regular file)")) << shown;
    EXPECT_TRUE(fs::is_fifo(fifo)) << "still the FIFO";
    EXPECT_TRUE(fs::is_symlink(link));
  }
  ::alarm(0);
}

TEST_F(ConfigTest, AReadOnlyDefaultIsRead) {
  write_file(cfg_, "/pk/\nY\n");
  fs::permissions(cfg_, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
  Options o;
  read_config(cfg_.c_str(), o, /*read_only_ok=*/true);
  EXPECT_STREQ(o.packet_dir.data(), "/pk/\n");
  EXPECT_STREQ(o.delete_after.data(), "Y\n");
  EXPECT_EQ(script().slept_ms(), 1000);
}

TEST_F(ConfigTest, ALinkToTheFileIsFollowed) {
  write_file(cfg_, "/pk/\n");
  const fs::path link = dir_ / "link.cfg";
  fs::create_symlink(cfg_, link);
  Options o;
  read(o, link);
  EXPECT_STREQ(o.packet_dir.data(), "/pk/\n");
}

}  // namespace
