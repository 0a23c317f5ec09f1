// Regular files only: a link, a directory or a FIFO at the name is refused
// in every mode, nothing waits, and nothing is written through a link.
#include "platform/pc/regular_file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace fs = std::filesystem;
using testing_pc::read_file;
using testing_pc::write_file;
using Mode = pc::RegularFile::Mode;
using Links = pc::RegularFile::Links;

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

class RegularFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    write_file(dir_ / "target", "the user's own");
    fs::create_symlink(dir_ / "target", dir_ / "link");
    fs::create_symlink(dir_ / "nowhere", dir_ / "dangling");
    fs::create_directory(dir_ / "dir");
    ASSERT_EQ(::mkfifo((dir_ / "fifo").c_str(), 0600), 0);
    write_file(dir_ / "plain", "plain bytes");
  }
  std::string path(const char* name) const { return (dir_ / name).string(); }
  const testing_pc::ScratchDir dir_{"qp-regular"};
};

struct Refusal {
  const char* name;
  Mode mode;
  const char* error;
};

TEST_F(RegularFileTest, AnythingButARegularFileIsRefused) {
  const Refusal cases[] = {
      {"link", Mode::Read, "link is a link"},
      {"link", Mode::Append, "link is a link"},
      {"link", Mode::CreateNew, "File exists"},
      {"dangling", Mode::Append, "dangling is a link"},
      {"dangling", Mode::CreateNew, "File exists"},
      {"dir", Mode::Read, "dir is not a file"},
      {"dir", Mode::Append, "Is a directory"},
      {"fifo", Mode::Read, "fifo is not a file"},    // returns at once
      {"fifo", Mode::Append, "fifo is not a file"},  // no reader, no wait
      {"plain", Mode::CreateNew, "File exists"},
      {"missing", Mode::Read, "No such file or directory"},
  };
  for (const Refusal& c : cases) {
    const pc::RegularFile f = pc::RegularFile::open(path(c.name), c.mode);
    EXPECT_FALSE(f.is_open()) << c.name;
    EXPECT_EQ(f.error(), c.error) << c.name;
  }
  EXPECT_EQ(read_file(dir_ / "target"), "the user's own");
  EXPECT_FALSE(fs::exists(dir_ / "nowhere")) << "nothing made through a dangling link";
}

TEST_F(RegularFileTest, ReadAppendAndCreate) {
  std::vector<std::uint8_t> got;
  pc::RegularFile followed = pc::RegularFile::open(path("link"), Mode::Read, Links::Follow);
  ASSERT_TRUE(followed.is_open()) << followed.error();
  ASSERT_TRUE(followed.read_all(got));
  EXPECT_EQ(std::string(got.begin(), got.end()), "the user's own");

  pc::RegularFile appended = pc::RegularFile::open(path("new.rsp"), Mode::Append);
  ASSERT_TRUE(appended.is_open()) << appended.error();
  EXPECT_TRUE(appended.write_all(bytes_of("one ")));
  EXPECT_TRUE(appended.write_all(bytes_of("two")));
  EXPECT_EQ(appended.length(), 7);
  ASSERT_TRUE(appended.read_all(got));
  EXPECT_EQ(std::string(got.begin(), got.end()), "one two");
  EXPECT_TRUE(appended.truncate(3));
  EXPECT_EQ(read_file(dir_ / "new.rsp"), "one");

  pc::RegularFile made = pc::RegularFile::open(path("made.txt"), Mode::CreateNew);
  ASSERT_TRUE(made.is_open()) << made.error();
  EXPECT_TRUE(made.write_all(bytes_of("quote")));
  EXPECT_EQ(read_file(dir_ / "made.txt"), "quote");
}

TEST(BaseName, LastPartOfAPath) {
  EXPECT_EQ(pc::base_name("pk/MAIL.rsp"), "MAIL.rsp");
  EXPECT_EQ(pc::base_name("C:\\PK\\MAIL.rsp"), "MAIL.rsp");
  EXPECT_EQ(pc::base_name("MAIL.rsp"), "MAIL.rsp");
}

}  // namespace
