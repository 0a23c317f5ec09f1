// The configuration file (path, byte rules of reading and writing, safe
// replacement) and the CONFIGURATION OPTIONS screen.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>

#include "platform/pc/console.hpp"
#include "platform/pc/keyboard.hpp"
#include "platform/pc/mouse.hpp"
#include "platform/pc/video.hpp"
#include "reader/app.hpp"
#include "reader/config.hpp"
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

struct Options {
  std::array<char, kPathSize> config{};
  std::array<char, kOptionSize> packet_dir{}, editor_cmd{}, delete_after{};
};

class ConfigTest : public testing_pc::PcTest {
 protected:
  void SetUp() override {
    PcTest::SetUp();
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
  void read(Options& o, const fs::path& p) {
    read_config(p.c_str(), o.packet_dir, o.editor_cmd, o.delete_after);
  }
  fs::path dir_, cfg_;
};

TEST_F(ConfigTest, PathBesideTheProgram) {
  struct Case {
    const char* program;
    const char* config;
  };
  const Case cases[] = {
      {"/usr/local/bin/quillpak", "/usr/local/bin/quillpak.cfg"},
      {"/opt/qp/build/quillpak", "/opt/qp/build/quillpak.cfg"},
      {"/quillpak", "/quillpak.cfg"},
      {"quillpak", "/quillpak.cfg"},
      {"", "/quillpak.cfg"},
      {"C:\\QP\\QUILLPAK.EXE", "C:\\QP\\quillpak.cfg"},
      {"/mnt/c/QP\\QUILLPAK.EXE", "/mnt/c/QP\\quillpak.cfg"},
      {"/home/a\\b/quillpak", "/home/a\\b/quillpak.cfg"},
  };
  for (const Case& c : cases) EXPECT_EQ(config_path_beside(c.program), c.config) << c.program;
}

TEST_F(ConfigTest, EnvironmentNamesTheFileInstead) {
  Options o;
  build_config_path("/opt/qp/quillpak", o.config);
  EXPECT_STREQ(o.config.data(), "/opt/qp/quillpak.cfg");
  ::setenv("QUILLPAK_CFG", "/tmp/elsewhere.cfg", 1);
  build_config_path("/opt/qp/quillpak", o.config);
  EXPECT_STREQ(o.config.data(), "/tmp/elsewhere.cfg");
  ::setenv("QUILLPAK_CFG", "", 1);
  build_config_path("/opt/qp/quillpak", o.config);
  EXPECT_STREQ(o.config.data(), "/opt/qp/quillpak.cfg") << "empty counts as unset";
  ::unsetenv("QUILLPAK_CFG");
}

TEST_F(ConfigTest, LinesByTheByteRules) {
  struct Case {
    const char* what;
    std::string file;
    std::string packet_dir, delete_after, editor_cmd;
  };
  const std::string long_line = std::string(79, 'd') + std::string(21, 'e');
  const Case cases[] = {
      {"DOS line ends", "C:\\PACKETS\\\r\nY\r\nedit %1\r\n", "C:\\PACKETS\\\n", "Y\n",
       "edit %1\n"},
      {"as the options screen writes it", "/pk/\r\r\nY\r\nvi %1\r\r\n", "/pk/\n", "Y\n",
       "vi %1\n"},
      {"Unix line ends", "/pk/\nn\nvi %1\n", "/pk/\n", "n\n", "vi %1\n"},
      {"one line without a line feed", "/home/me/packets/", "/home/me/packets/", "", ""},
      {"a long line spills into the next option", long_line + "\nY\n", std::string(79, 'd'),
       std::string(21, 'e') + "\n", "Y\n"},
      {"a line of exactly 79 then its line feed", std::string(79, 'x') + "\nY\n",
       std::string(79, 'x'), "\n", "Y\n"},
      {"Ctrl-Z ends the file", "a\nb\x1a\nc\n", "a\n", "b", ""},
      {"CR-only lines are one line", "a\rb\rc\r", "abc", "", ""},
      {"empty file", "", "", "", ""},
      {"more than three lines", "1\n2\n3\n4\n", "1\n", "2\n", "3\n"},
      {"blank lines", "\r\n\r\n\r\n", "\n", "\n", "\n"},
  };
  for (const Case& c : cases) {
    write_file(cfg_, c.file);
    Options o;
    read(o, cfg_);
    EXPECT_EQ(std::string(o.packet_dir.data()), c.packet_dir) << c.what;
    EXPECT_EQ(std::string(o.delete_after.data()), c.delete_after) << c.what;
    EXPECT_EQ(std::string(o.editor_cmd.data()), c.editor_cmd) << c.what;
  }
}

TEST_F(ConfigTest, ANulIsStoredAsAByte) {
  write_file(cfg_, std::string("a\0b\nY\n", 6));
  Options o;
  read(o, cfg_);
  EXPECT_EQ(std::string(o.packet_dir.data(), 5), std::string("a\0b\n\0", 5));
  EXPECT_STREQ(o.delete_after.data(), "Y\n");
}

TEST_F(ConfigTest, BinaryFilesReadWithinTheBuffers) {
  std::mt19937 rng(1991);
  for (int round = 0; round < 50; ++round) {
    std::string bytes(static_cast<std::size_t>(rng() % 2000), '\0');
    for (char& b : bytes) b = static_cast<char>(rng() & 0xFF);
    write_file(cfg_, bytes);
    Options o;
    o.packet_dir.fill('\x7F');  // a terminator must be written when text is
    o.packet_dir[0] = '\0';
    read(o, cfg_);
    for (const auto* opt : {&o.packet_dir, &o.delete_after, &o.editor_cmd}) {
      const auto nul = std::find(opt->begin(), opt->end(), '\0');
      ASSERT_NE(nul, opt->end()) << "round " << round;
      EXPECT_EQ(std::count(opt->begin(), nul, '\r'), 0) << "round " << round;
      EXPECT_LE(std::count(opt->begin(), nul, '\n'), 1) << "round " << round;
    }
  }
}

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

TEST_F(ConfigTest, AReadOnlyFileIsNotReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  write_file(cfg_, "/pk/\r\n");
  fs::permissions(cfg_, fs::perms::owner_read);
  EXPECT_FALSE(write_config(cfg_, "new", "N", "e"));
  EXPECT_EQ(read_file(cfg_), "/pk/\r\n");
  fs::permissions(cfg_, fs::perms::owner_all);
}

TEST_F(ConfigTest, WrittenInTextMode) {
  ASSERT_TRUE(write_config(cfg_, "C:\\P\\\r", "Y", "ed %1\r"));
  EXPECT_EQ(read_file(cfg_), "C:\\P\\\r\r\nY\r\ned %1\r\r\n");
  ASSERT_TRUE(write_config(cfg_, "a\nb", "", "full"));
  EXPECT_EQ(read_file(cfg_), "a\r\nb\r\n\r\nfull\r\n") << "every LF becomes CR LF";
}

TEST_F(ConfigTest, RoundTripTurnsTheLineEndsIntoLineFeeds) {
  const std::string full(70, 'f');
  ASSERT_TRUE(write_config(cfg_, "/pk/\r", "Y", (full).c_str()));
  Options o;
  read(o, cfg_);
  EXPECT_STREQ(o.packet_dir.data(), "/pk/\n");
  EXPECT_STREQ(o.delete_after.data(), "Y\n");
  EXPECT_EQ(std::string(o.editor_cmd.data()), full + "\n");

  ASSERT_TRUE(write_config(cfg_, "\r", "N", "vi %1\r"));
  read(o, cfg_);
  EXPECT_STREQ(o.packet_dir.data(), "\n") << "a lone CR is the current directory";
}

TEST_F(ConfigTest, ReplacingKeepsTheModeAndTheLink) {
  write_file(cfg_, "old\n");
  fs::permissions(cfg_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const fs::path link = dir_ / "link.cfg";
  fs::create_symlink(cfg_, link);
  ASSERT_TRUE(write_config(link, "new\r", "N", "e\r"));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(cfg_), "new\r\r\nN\r\ne\r\r\n");
  EXPECT_EQ(fs::status(cfg_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2)
      << "no temporary file left";
}

TEST_F(ConfigTest, FailedWritesLeaveTheOldFile) {
  EXPECT_FALSE(write_config(dir_ / "no-such-dir" / "quillpak.cfg", "a", "b", "c"));
  write_file(dir_ / "plain-file", "x");
  EXPECT_FALSE(write_config(dir_ / "plain-file" / "quillpak.cfg", "a", "b", "c"));

  // A full disk: the file size limit stops the write part-way.
  const std::string old = "C:\\OLD\\\r\nY\r\nold %1\r\n";
  write_file(cfg_, old);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previous = ::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = saved;
  tiny.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  const bool wrote = write_config(cfg_, std::string(60, 'n').c_str(), "N", "new %1");
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(read_file(cfg_), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2)
      << "no temporary file left";
}

// The options screen.
class OptionsScreenTest : public ConfigTest {
 protected:
  void run() { options_screen(cfg_.c_str(), o_.packet_dir, o_.editor_cmd, o_.delete_after); }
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

TEST_F(OptionsScreenTest, AnUnwritablePathKeepsTheOptionsInMemory) {
  const fs::path nowhere = dir_ / "no-such-dir" / "quillpak.cfg";
  script().text("/pk/").key(kEnter).text("Y").key(kEnter).text("ed %1").key(kEnter);
  options_screen(nowhere.c_str(), o_.packet_dir, o_.editor_cmd, o_.delete_after);
  EXPECT_STREQ(o_.packet_dir.data(), "/pk/\r");
  EXPECT_STREQ(o_.delete_after.data(), "Y");
  EXPECT_STREQ(o_.editor_cmd.data(), "ed %1\r");
  EXPECT_FALSE(fs::exists(nowhere));
  for (int r = 0; r < 25; ++r) EXPECT_EQ(row_text(r), std::string(80, ' ')) << "no message";
}

}  // namespace
