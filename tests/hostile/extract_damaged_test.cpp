// A damaged entry costs only itself: it is named, nothing of it is left, and
// the rest of the packet comes out. A damaged work file is kept as far as it
// was read, and said so. A link the unzip fallback would have to read is
// refused alone.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "hostile/extract_case.hpp"
#include "support/archive_builder.hpp"
#include "support/files.hpp"

namespace ex = pc::extract;
using namespace testing_pc;

namespace {

using hostile::Names;
using ExtractDamaged = hostile::ExtractCase;

const std::string kMessages = "From: Sysop\r\nTo: All\r\nSubject: Hello\r\n\r\nThe news.\r\n";
const std::string kBulletin(20000, 'b');

std::vector<Entry> packet_members() {
  return {{"tidepost.msg", kMessages}, {"bulletin.txt", kBulletin}, {"after.txt", "after"}};
}

// The members deflated by the zip program (CRCs in the local headers).
std::string deflated_zip(const std::filesystem::path& dir) {
  const std::filesystem::path stage = dir / "stage";
  std::filesystem::create_directories(stage);
  for (const Entry& m : packet_members()) write_file(stage / m.name, m.data);
  EXPECT_EQ(run_zip(stage, {"../deflated.zip", "tidepost.msg", "bulletin.txt", "after.txt"}), 0);
  return read_file(dir / "deflated.zip");
}

// The second member fails its check: a stored byte changed (a bad CRC), or
// a byte of deflated data (bad data or a bad CRC, as inflating goes).
TEST_F(ExtractDamaged, ADamagedMemberIsNamedAndTheRestComesOut) {
  std::string stored = raw_zip(packet_members());
  hostile::damage_member(stored, "bulletin.txt", 100);
  std::string deflated = deflated_zip(root());
  hostile::damage_member(deflated, "bulletin.txt", 10);
  for (const auto& [label, bytes] : {std::pair{"stored", stored}, {"deflated", deflated}}) {
    write_file(packet(), bytes);
    for (bool forced : {false, true}) {
      SCOPED_TRACE(std::string(label) + ", " + hostile::mode_name(forced));
      reset(forced);
      const ex::Result r = extract({}, hostile::reader_options());
      EXPECT_TRUE(r.ok) << r.reason;
      EXPECT_EQ(r.files, (Names{"tidepost.msg", "after.txt"}));
      EXPECT_EQ(r.refused, Names{"bulletin.txt (damaged)"});
      EXPECT_FALSE(r.work_file_damaged);
      EXPECT_EQ(listing(dest()), (Names{"after.txt", "tidepost.msg"}));
      EXPECT_EQ(read_file(dest() / "tidepost.msg"), kMessages);
      EXPECT_EQ(read_file(dest() / "after.txt"), "after");
    }
  }
}

TEST_F(ExtractDamaged, ADamagedWorkFileIsKeptAsReadAndSaidSo) {
  std::string stored = raw_zip(packet_members());
  hostile::damage_member(stored, "tidepost.msg", 0);
  std::string as_read = kMessages;
  as_read[0] = static_cast<char>(as_read[0] ^ 0x55);
  write_file(packet(), stored);
  for (bool forced : {false, true}) {
    SCOPED_TRACE(hostile::mode_name(forced));
    reset(forced);
    ex::Result r = extract({}, hostile::reader_options());
    EXPECT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(r.work_file_damaged);
    EXPECT_EQ(r.work_file_damage,
              "failed its check, " + std::to_string(kMessages.size()) + " bytes kept");
    EXPECT_EQ(r.files, (Names{"tidepost.msg", "bulletin.txt", "after.txt"}));
    EXPECT_TRUE(r.refused.empty());
    EXPECT_EQ(read_file(dest() / "tidepost.msg"), as_read);

    // Not the work file: it goes like any damaged entry.
    reset(forced);
    r = extract();
    EXPECT_TRUE(r.ok) << r.reason;
    EXPECT_FALSE(r.work_file_damaged);
    EXPECT_EQ(r.refused, Names{"tidepost.msg (damaged)"});
    EXPECT_EQ(listing(dest()), (Names{"after.txt", "bulletin.txt"}));
  }
}

TEST_F(ExtractDamaged, OnlyDamagedEntriesMakeADamagedArchive) {
  std::string stored = raw_zip({{"bulletin.txt", kBulletin}});
  hostile::damage_member(stored, "bulletin.txt", 5);
  write_file(packet(), stored);
  for (bool forced : {false, true}) {
    SCOPED_TRACE(hostile::mode_name(forced));
    reset(forced);
    const ex::Result r = extract({}, hostile::reader_options());
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "damaged archive");
    EXPECT_EQ(r.refused, Names{"bulletin.txt (damaged)"});
    EXPECT_TRUE(listing(dest()).empty());
  }
}

// An old packer's symbolic link, shrunk: libarchive cannot read its target,
// unzip would make the link. It alone is refused; the shrunk work file and
// the stored file come out.
TEST_F(ExtractDamaged, AShrunkLinkIsRefusedAlone) {
  write_file(packet(), raw_zip({{.name = "link",
                                  .data = "/etc/passwd",
                                  .type = S_IFLNK,
                                  .perm = 0777,
                                  .shrink = true},
                                 {.name = "tidepost.msg", .data = kMessages, .shrink = true},
                                 {.name = "plain.dat", .data = "stored"}}));
  for (bool forced : {false, true}) {
    SCOPED_TRACE(hostile::mode_name(forced));
    reset(forced);
    const ex::Result r = extract({}, hostile::reader_options());
    EXPECT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.refused, Names{"link (symbolic link)"});
    EXPECT_EQ(r.files, (forced ? Names{"tidepost.msg", "plain.dat"}
                               : Names{"plain.dat", "tidepost.msg"}))
        << "the shrunk one comes out through unzip, after the others";
    EXPECT_EQ(read_file(dest() / "tidepost.msg"), kMessages);
    EXPECT_EQ(listing(dest()), (Names{"plain.dat", "tidepost.msg"}));
  }
}

}  // namespace
