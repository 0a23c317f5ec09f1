// Appending a saved message: whole or not at all, and only to a plain file.
#include "reader/format/append_file.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace {

class AppendFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/quillpak-append-XXXXXX";
    ASSERT_NE(::mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  void TearDown() override {
    std::error_code ec;
    fs::permissions(dir_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(dir_, ec);
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  static void write(const std::string& p, const std::string& bytes) {
    std::ofstream(p, std::ios::binary) << bytes;
  }
  static std::string read(const std::string& p) {
    std::ifstream in(p, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
  }
  fs::path dir_;
};

TEST_F(AppendFileTest, MakesTheFileThenAppends) {
  const std::string p = path("saved.txt");
  EXPECT_EQ(append_to_file(p, "one\n\n"), "");
  EXPECT_EQ(append_to_file(p, "two\n\n"), "");
  EXPECT_EQ(read(p), "one\n\ntwo\n\n");
  EXPECT_EQ(append_to_file(p, ""), "");
  EXPECT_EQ(read(p), "one\n\ntwo\n\n");
}

TEST_F(AppendFileTest, RefusesWhatIsNoPlainFile) {
  const std::string d = path("a-dir");
  fs::create_directory(d);
  EXPECT_EQ(append_to_file(d, "x"), "is a directory");

  const std::string target = path("target.txt");
  write(target, "kept");
  const std::string link = path("link.txt");
  fs::create_symlink(target, link);
  EXPECT_EQ(append_to_file(link, "x"), "is a symbolic link");
  EXPECT_EQ(read(target), "kept");

  EXPECT_EQ(append_to_file("/dev/null", "x"), "is not a regular file");
}

TEST_F(AppendFileTest, RefusesAFifoWithoutWaitingOrWriting) {
  const std::string fifo = path("fifo");
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  EXPECT_EQ(append_to_file(fifo, "x"), "is not a regular file");  // nobody reads it
  const int reader = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(append_to_file(fifo, "x"), "is not a regular file");  // somebody does
  char c = 0;
  EXPECT_LE(::read(reader, &c, 1), 0);  // and got nothing
  ::close(reader);
}

TEST_F(AppendFileTest, AFullDiskLeavesTheFileAsItWas) {
  const std::string old_file = path("old.txt");
  write(old_file, "old text\n");
  const std::string new_file = path("new.txt");
  signal(SIGXFSZ, SIG_IGN);
  rlimit old{};
  getrlimit(RLIMIT_FSIZE, &old);
  rlimit small = old;
  small.rlim_cur = 20;
  setrlimit(RLIMIT_FSIZE, &small);
  const std::string big(100, 'x');
  const std::string why_old = append_to_file(old_file, big);
  const std::string why_new = append_to_file(new_file, big);
  setrlimit(RLIMIT_FSIZE, &old);
  signal(SIGXFSZ, SIG_DFL);
  EXPECT_EQ(why_old, "File too large");
  EXPECT_EQ(read(old_file), "old text\n");  // cut back, not torn
  EXPECT_EQ(why_new, "File too large");
  EXPECT_FALSE(fs::exists(new_file));  // made by the failed save, so removed
}

TEST_F(AppendFileTest, SaysWhyItCannotOpen) {
  EXPECT_EQ(append_to_file(path("no-such-dir/x.txt"), "x"), "No such file or directory");
  EXPECT_FALSE(fs::exists(path("no-such-dir")));
}

TEST_F(AppendFileTest, AReadOnlyFileIsNotWritten) {
  if (::geteuid() == 0) GTEST_SKIP() << "root writes read-only files";
  const std::string ro = path("ro.txt");
  write(ro, "ro");
  fs::permissions(ro, fs::perms::owner_read);
  EXPECT_EQ(append_to_file(ro, "x"), "Permission denied");
  EXPECT_EQ(read(ro), "ro");
}

}  // namespace
