// The sweep of stale temporaries: only ours (by name and kind), only those
// no running extraction holds, never through a link.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/extract/extract.hpp"
#include "platform/extract/extract_temp.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace fs = std::filesystem;
namespace ex = pc::extract;

namespace {

using Names = std::vector<std::string>;

class ExtractSweep : public ::testing::Test {
 protected:
  Names listing() const { return testing_pc::listing(dir_.path()); }
  void touch(const fs::path& p) { std::ofstream(p) << "x"; }

  testing_pc::ScratchDir dir_{"qp-sweep"};
};

TEST_F(ExtractSweep, OnlyOurStaleTemporariesGo) {
  touch(dir_ / ".quillpak-0123456789abcdef.part");
  fs::create_directory(dir_ / ".quillpak-unzip-0123456789ab");
  touch(dir_ / ".quillpak-unzip-0123456789ab" / "tidepost.msg");
  touch(dir_ / ".quillpak-unzip-0123456789ab" / "bulletin.txt");
  // Not ours, or not what ours are: left.
  const fs::path outside = fs::temp_directory_path() / ("qp-sweep-target-" + std::to_string(getpid()));
  touch(outside);
  const Names kept = {".quillpak-1.part",      ".quillpak-2.part", ".quillpak-3.part",
                      ".quillpak-unzip-file",  ".quillpak-unzip-link", ".quillpak.cfg",
                      "mail.part",             "tidepost.msg"};
  fs::create_symlink(outside, dir_ / ".quillpak-1.part");
  mkfifo((dir_ / ".quillpak-2.part").c_str(), 0600);
  fs::create_directory(dir_ / ".quillpak-3.part");
  touch(dir_ / ".quillpak-unzip-file");
  fs::create_directory_symlink(dir_ / ".quillpak-3.part", dir_ / ".quillpak-unzip-link");
  touch(dir_ / ".quillpak.cfg");
  touch(dir_ / "mail.part");
  touch(dir_ / "tidepost.msg");

  EXPECT_EQ(ex::sweep_stale(dir_.path()), 2u);
  EXPECT_EQ(listing(), kept);
  EXPECT_TRUE(fs::exists(outside));
  fs::remove(outside);
  EXPECT_EQ(ex::sweep_stale((dir_ / "missing").string()), 0u);
}

TEST_F(ExtractSweep, ALiveTemporaryStaysUntilItsOwnerLetsGo) {
  const int fd = open(dir_.path().c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(fd, 0);
  for (ex::TempKind kind : {ex::TempKind::file, ex::TempKind::directory}) {
    {
      std::optional<ex::Temporary> live = ex::Temporary::make(fd, kind);
      ASSERT_TRUE(live);
      EXPECT_EQ(ex::temporary_kind(live->name()), kind);
      EXPECT_EQ(ex::sweep_stale(dir_.path()), 0u);
      EXPECT_EQ(listing(), Names{live->name()});
    }
    EXPECT_TRUE(listing().empty()) << "its owner removes it";
  }
  close(fd);
}

}  // namespace
