#include "platform/pc/dos.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/pc/video.hpp"
#include "support/pc_fixture.hpp"

using namespace testing_pc;
namespace fs = std::filesystem;

TEST(Wildcards, DosPatterns) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } cases[] = {
      {"*.qz*", "MAIL.QZ1", true}, {"*.qz*", "mail.qz", true},  {"*.qz*", "mail.zip", false},
      {"*.qz*", "qz", false},      {"*.*", "README", true},     {"?.txt", "a.TXT", true},
      {"?.txt", "ab.txt", false},  {"*", "x", true},            {"a*b", "ab", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::dos::wildcard_match(c.pattern, c.name), c.match)
        << c.pattern << " " << c.name;
  }
}

TEST(FileSearch, PlainFilesSortedWithDirectoryPrefix) {
  const fs::path dir = fs::temp_directory_path() / ("qp-search-" + std::to_string(getpid()));
  fs::create_directories(dir / "sub.qz1");
  for (const char* n : {"b.qz2", "A.QZ1", "c.txt", ".hidden.qz1"}) std::ofstream(dir / n) << "x";
  pc::dos::FileSearch s;
  ASSERT_TRUE(s.first(dir.string() + "/*.qz*"));
  EXPECT_EQ(s.name(), "A.QZ1");
  ASSERT_TRUE(s.next());
  EXPECT_EQ(s.name(), "b.qz2");
  EXPECT_FALSE(s.next());
  // A backslash separates as on DOS.
  ASSERT_TRUE(s.first(dir.string() + "\\*.QZ*"));
  EXPECT_EQ(s.name(), "A.QZ1");
  EXPECT_FALSE(s.first((dir / "missing").string() + "/*.qz*"));
  fs::remove_all(dir);
}

// As DOS listed names in one case: capitals do not sort before small
// letters; names that differ only in case keep one order between searches.
TEST(FileSearch, SortedWithoutRegardToCase) {
  const fs::path dir = fs::temp_directory_path() / ("qp-order-" + std::to_string(getpid()));
  fs::create_directories(dir);
  for (const char* n : {"b.qz1", "a.qz1", "C.QZ1", "a.qz2", "A.qz1", "_x.qz1", "Ab.qz1"}) {
    std::ofstream(dir / n) << "x";
  }
  const std::vector<std::string> expected = {"_x.qz1", "A.qz1", "a.qz1", "a.qz2",
                                             "Ab.qz1", "b.qz1", "C.QZ1"};
  for (int search = 0; search < 2; ++search) {
    pc::dos::FileSearch s;
    std::vector<std::string> names;
    for (bool more = s.first(dir.string() + "/*.qz*"); more; more = s.next()) {
      names.push_back(s.name());
    }
    EXPECT_EQ(names, expected);
  }
  fs::remove_all(dir);
}

TEST(FileStamp, LocalTimeWithEvenSeconds) {
  const std::string path = fs::temp_directory_path() / ("qp-stamp-" + std::to_string(getpid()));
  std::ofstream(path) << "x";
  setenv("TZ", "UTC", 1);
  tzset();
  const std::string cmd = "touch -d '2000-01-01 14:05:07' " + path;
  ASSERT_EQ(std::system(cmd.c_str()), 0);
  const auto st = pc::dos::file_stamp(path);
  ASSERT_TRUE(st);
  EXPECT_EQ(st->year, 2000);
  EXPECT_EQ(st->month, 1);
  EXPECT_EQ(st->hour, 14);
  EXPECT_EQ(st->minute, 5);
  EXPECT_EQ(st->second, 6);
  EXPECT_TRUE(pc::dos::remove_file(path));
  EXPECT_FALSE(pc::dos::remove_file(path));
}

class ClsTest : public PcTest {};

TEST_F(ClsTest, BlanksVideoMemoryAndHomesTheCursor) {
  pc::video::set_cursor_pos(0, 10, 10);
  pc::video::write_char_attr(0, 'X', 0x1F, 100);
  pc::dos::cls();
  EXPECT_EQ(row_text(10), std::string(80, ' '));
  EXPECT_TRUE(attrs_are(0, 10, 80, 0x07));
  EXPECT_EQ(pc::video::get_cursor(0).col, 0);
  EXPECT_EQ(pc::video::get_cursor(0).row, 0);
}
