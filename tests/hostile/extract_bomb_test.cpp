// Packets that inflate far beyond their size: the extraction stops at its
// byte limit with a clear reason and leaves nothing. The limit is
// made small here so that the cases stay quick; the road uses 1 GiB.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/extract/extract.hpp"
#include "support/archive_builder.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace fs = std::filesystem;
namespace ex = pc::extract;

namespace {

class ExtractBomb : public ::testing::Test {
 protected:
  void SetUp() override { fs::create_directories(dest()); }
  void TearDown() override { ex::force_fallback(false); }
  fs::path dest() const { return root_ / "dest"; }
  fs::path archive() const { return root_ / "bomb.qz1"; }

  std::uintmax_t bytes_in_dest() const {
    std::uintmax_t total = 0;
    for (const auto& e : fs::directory_iterator(dest())) total += e.file_size();
    return total;
  }

  testing_pc::ScratchDir root_{"qp-bomb"};
};

constexpr std::uint64_t kLimit = 1 << 20;

TEST_F(ExtractBomb, DeflatedZerosStopAtTheLimit) {
  // 32 MiB of zeros deflate to some 32 KiB: a thousandfold.
  ASSERT_TRUE(testing_pc::write_archive(archive(), testing_pc::Format::zip,
                                     {{"small.txt", "fits"},
                                      {"tidepost.msg", std::string(32u << 20, '\0')},
                                      {"after.txt", "never reached"}}));
  ASSERT_LT(fs::file_size(archive()), 256u * 1024);
  for (bool forced : {false, true}) {
    SCOPED_TRACE(forced ? "through unzip" : "through libarchive");
    fs::remove_all(dest());
    fs::create_directories(dest());
    ex::force_fallback(forced);
    const ex::Result r = ex::packet(archive(), dest(), {.max_total_bytes = kLimit});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "packet too large (limit 1 MiB)");
    EXPECT_TRUE(r.files.empty());
    EXPECT_TRUE(fs::is_empty(dest())) << "refused before anything was written";
  }
}

// Many central directory entries sharing one local file: each would
// extract the same 256 KiB again. The entries are read as they lie in the
// file, so the shared data comes out once.
TEST_F(ExtractBomb, OverlappingEntriesComeOutOnce) {
  std::string zip = testing_pc::raw_zip({{"a00", std::string(256u << 10, 'z')}});
  const std::size_t central = zip.find("PK\x01\x02");
  const std::size_t end = zip.find("PK\x05\x06");
  const std::string record = zip.substr(central, end - central);
  std::string directory;
  const int copies = 40;
  for (int i = 0; i < copies; ++i) {
    std::string r = record;
    const std::string name = (i < 10 ? "a0" : "a") + std::to_string(i);
    r.replace(r.size() - 3, 3, name);
    directory += r;
  }
  std::string eocd = zip.substr(end);
  for (int at : {8, 10}) {
    eocd[at] = static_cast<char>(copies);
    eocd[at + 1] = 0;
  }
  const auto size = static_cast<std::uint32_t>(directory.size());
  for (int i = 0; i < 4; ++i) eocd[12 + i] = static_cast<char>((size >> (8 * i)) & 0xFF);
  testing_pc::write_file(archive(), zip.substr(0, central) + directory + eocd);

  const ex::Result r = ex::packet(archive(), dest(), {.max_total_bytes = kLimit});
  EXPECT_TRUE(r.ok) << r.reason;
  EXPECT_EQ(r.files, std::vector<std::string>{"a00"});
  EXPECT_EQ(bytes_in_dest(), 256u << 10);
}

}  // namespace
