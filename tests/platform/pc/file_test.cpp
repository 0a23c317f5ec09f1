// Replacing a whole file: contents, the mode a file keeps or gets, the DOS
// separator, and no temporary file left behind.
#include "platform/pc/file.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace fs = std::filesystem;

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

TEST(ReplaceFile, ContentsAndMode) {
  struct Case {
    const char* what;
    const char* old;     // nullptr: no file before
    mode_t old_mode;
    mode_t umask;
    mode_t mode;         // what the file has afterwards
  };
  const Case cases[] = {
      {"a new file as the umask allows", nullptr, 0, 022, 0644},
      {"a new file under a strict umask", nullptr, 0, 077, 0600},
      {"an old file keeps its mode", "old bytes", 0640, 077, 0640},
      {"an old file keeps its mode whatever the umask", "old", 0604, 022, 0604},
  };
  const testing_pc::ScratchDir dir{"qp-replace"};
  fs::create_directories(dir / "sub");
  for (const Case& c : cases) {
    const fs::path file = dir / "sub" / "quillpak.cfg";
    fs::remove(file);
    if (c.old) {
      testing_pc::write_file(file, c.old);
      ::chmod(file.c_str(), c.old_mode);
    }
    const mode_t saved = ::umask(c.umask);
    // The DOS separator names the same file.
    const std::string dos_path = dir.path().string() + "/sub\\quillpak.cfg";
    const bool ok = pc::replace_file(dos_path, bytes_of("new\r\n"));
    ::umask(saved);
    ASSERT_TRUE(ok) << c.what;
    EXPECT_EQ(testing_pc::read_file(file), "new\r\n") << c.what;
    struct stat st {};
    ASSERT_EQ(::stat(file.c_str(), &st), 0) << c.what;
    EXPECT_EQ(st.st_mode & 07777, c.mode) << c.what;
    EXPECT_EQ(std::distance(fs::directory_iterator(dir / "sub"), fs::directory_iterator()), 1)
        << c.what << ": no temporary file left";
  }
}

}  // namespace
