// The configuration file: its path, the byte rules of reading and writing,
// and its safe replacement.
#include "reader/format/config_file.hpp"

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>

#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace fs = std::filesystem;

namespace {

using testing_pc::read_file;
using testing_pc::write_file;

Options options_of(std::string_view dir, std::string_view delete_after, std::string_view editor) {
  Options o;
  set_text(o.packet_dir, dir);
  set_text(o.delete_after, delete_after);
  set_text(o.editor_cmd, editor);
  return o;
}

class ConfigFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ::unsetenv("QUILLPAK_CFG"); }
  static void read(Options& o, const fs::path& p) {
    std::optional<pc::File> file = pc::File::open(p, pc::File::Mode::Read);
    ASSERT_TRUE(file) << p;
    read_config_lines(*file, o);
  }
  const testing_pc::ScratchDir scratch_{"quillpak-cfg"};
  const fs::path dir_ = scratch_.path();
  const fs::path cfg_ = dir_ / "quillpak.cfg";
};

TEST_F(ConfigFileTest, PathBesideTheProgram) {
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

TEST_F(ConfigFileTest, LinesByTheByteRules) {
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

TEST_F(ConfigFileTest, ANulIsStoredAsAByte) {
  write_file(cfg_, std::string("a\0b\nY\n", 6));
  Options o;
  read(o, cfg_);
  EXPECT_EQ(std::string(o.packet_dir.data(), 5), std::string("a\0b\n\0", 5));
  EXPECT_STREQ(o.delete_after.data(), "Y\n");
}

TEST_F(ConfigFileTest, BinaryFilesReadWithinTheBuffers) {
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

TEST_F(ConfigFileTest, AReadOnlyFileIsNotReplaced) {
  if (::geteuid() == 0) GTEST_SKIP() << "root may write any file";
  write_file(cfg_, "/pk/\r\n");
  fs::permissions(cfg_, fs::perms::owner_read);
  EXPECT_FALSE(write_config(cfg_, options_of("new", "N", "e")));
  EXPECT_EQ(read_file(cfg_), "/pk/\r\n");
  fs::permissions(cfg_, fs::perms::owner_all);
}

TEST_F(ConfigFileTest, WrittenInTextMode) {
  ASSERT_TRUE(write_config(cfg_, options_of("C:\\P\\\r", "Y", "ed %1\r")));
  EXPECT_EQ(read_file(cfg_), "C:\\P\\\r\r\nY\r\ned %1\r\r\n");
  ASSERT_TRUE(write_config(cfg_, options_of("a\nb", "", "full")));
  EXPECT_EQ(read_file(cfg_), "a\r\nb\r\n\r\nfull\r\n") << "every LF becomes CR LF";
}

TEST_F(ConfigFileTest, RoundTripTurnsTheLineEndsIntoLineFeeds) {
  const std::string full(70, 'f');
  ASSERT_TRUE(write_config(cfg_, options_of("/pk/\r", "Y", full)));
  Options o;
  read(o, cfg_);
  EXPECT_STREQ(o.packet_dir.data(), "/pk/\n");
  EXPECT_STREQ(o.delete_after.data(), "Y\n");
  EXPECT_EQ(std::string(o.editor_cmd.data()), full + "\n");

  ASSERT_TRUE(write_config(cfg_, options_of("\r", "N", "vi %1\r")));
  read(o, cfg_);
  EXPECT_STREQ(o.packet_dir.data(), "\n") << "a lone CR is the current directory";
}

TEST_F(ConfigFileTest, ReplacingKeepsTheModeAndTheLink) {
  write_file(cfg_, "old\n");
  fs::permissions(cfg_, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  const fs::path link = dir_ / "link.cfg";
  fs::create_symlink(cfg_, link);
  ASSERT_TRUE(write_config(link, options_of("new\r", "N", "e\r")));
  EXPECT_TRUE(fs::is_symlink(link));
  EXPECT_EQ(read_file(cfg_), "new\r\r\nN\r\ne\r\r\n");
  EXPECT_EQ(fs::status(cfg_).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2)
      << "no temporary file left";
}

TEST_F(ConfigFileTest, FailedWritesLeaveTheOldFile) {
  EXPECT_FALSE(write_config(dir_ / "no-such-dir" / "quillpak.cfg", options_of("a", "b", "c")));
  write_file(dir_ / "plain-file", "x");
  EXPECT_FALSE(write_config(dir_ / "plain-file" / "quillpak.cfg", options_of("a", "b", "c")));

  // A full disk: the file size limit stops the write part-way.
  const std::string old = "C:\\OLD\\\r\nY\r\nold %1\r\n";
  write_file(cfg_, old);
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
  auto* previous = ::signal(SIGXFSZ, SIG_IGN);
  rlimit tiny = saved;
  tiny.rlim_cur = 8;
  ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tiny), 0);
  const bool wrote = write_config(cfg_, options_of(std::string(60, 'n'), "N", "new %1"));
  ::setrlimit(RLIMIT_FSIZE, &saved);
  ::signal(SIGXFSZ, previous);
  EXPECT_FALSE(wrote);
  EXPECT_EQ(read_file(cfg_), old);
  EXPECT_EQ(std::distance(fs::directory_iterator(dir_), fs::directory_iterator()), 2)
      << "no temporary file left";
}

}  // namespace
