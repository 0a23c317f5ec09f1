// Our own ZIP reader, on archives written byte by byte (raw_zip):
// stored and deflated data, a data descriptor, and data that fail their
// check or end early, each beside a good member that must still come out.
#include <gtest/gtest.h>

#include <cstdint>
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

using namespace testing_pc;
using Names = std::vector<std::string>;

// Text that compresses, long enough to cross the reader's buffers.
std::string long_text() {
  std::string s;
  // The numbers run 0, 7919, 5831 and so on, so neighbouring lines differ while the words around
  // them repeat. The size is tested before each append, so the text ends on a whole line, at or
  // just past 300 KiB.
  for (int i = 0; s.size() < 300 * 1024; ++i) s += "Line " + std::to_string(i * 7919 % 10007) + " of it\r\n";
  return s;
}

TEST(ZipReader, EachMemberComesOutOrIsDamagedAlone) {
  const std::string text = long_text();
  // Packed behind the member under test, so it comes out only if the reader finds its way past
  // that member, damaged or not.
  const Entry good{.name = "after.txt", .data = "after"};
  struct Case {
    const char* label;
    Entry member;
    bool damaged;
  } const cases[] = {
      {"stored", {.name = "data.bin", .data = text}, false},
      {"deflated", {.name = "data.bin", .data = text, .deflate = true}, false},
      {"empty, deflated", {.name = "data.bin", .data = "", .deflate = true}, false},
      {"deflated, data descriptor",
       {.name = "data.bin", .data = text, .deflate = true, .descriptor = true}, false},
      {"stored, data descriptor", {.name = "data.bin", .data = text, .descriptor = true}, false},
      {"stored, bad CRC", {.name = "data.bin", .data = text, .bad_crc = true}, true},
      {"deflated, bad CRC", {.name = "data.bin", .data = text, .deflate = true, .bad_crc = true},
       true},
      {"deflated, cut short", {.name = "data.bin", .data = text, .deflate = true, .cut = 100},
       true},
      {"stored, cut short", {.name = "data.bin", .data = text, .cut = 1}, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh directory for each case keeps one case's output from showing up in the next one's
    // listing.
    const ScratchDir dir("zip-reader");
    const fs::path packet = dir.path() / "MAIL.QZ1", dest = dir.path() / "out";
    fs::create_directory(dest);
    write_file(packet, raw_zip({c.member, good}));
    const ex::Result r = ex::packet(packet.string(), dest.string());
    // A damaged member does not fail the packet: ok stays true and the damage shows in refused
    // alone.
    EXPECT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(read_file(dest / "after.txt"), "after");
    if (c.damaged) {
      EXPECT_EQ(r.refused, Names{"data.bin (damaged)"});
      // The listing holds just the good file, so nothing of the damaged member may stay behind
      // under its name, not even the part read before the fault showed.
      EXPECT_EQ(listing(dest), Names{"after.txt"});
    } else {
      EXPECT_TRUE(r.refused.empty());
      // The names are compared in order, the same order as the members were packed in.
      EXPECT_EQ(r.files, (Names{"data.bin", "after.txt"}));
      EXPECT_EQ(read_file(dest / "data.bin"), c.member.data);
    }
  }
}

// The work file failing its check is kept whole as read.
TEST(ZipReader, ADeflatedWorkFileWithABadCrcIsKeptWhole) {
  const std::string text = long_text();
  const ScratchDir dir("zip-reader");
  const fs::path packet = dir.path() / "MAIL.QZ1", dest = dir.path() / "out";
  fs::create_directory(dest);
  write_file(packet, raw_zip({{.name = "tidepost.msg", .data = text, .deflate = true, .bad_crc = true}}));
  // Naming the member as work_file is what changes the outcome: the same fault in an ordinary
  // member leaves no file, as the "deflated, bad CRC" case above shows.
  const ex::Result r = ex::packet(packet.string(), dest.string(), {}, {.work_file = "tidepost.msg"});
  EXPECT_TRUE(r.ok) << r.reason;
  EXPECT_TRUE(r.work_file_damaged);
  // The count is of inflated bytes, the full length of the text, not of the packed data.
  EXPECT_EQ(r.work_file_damage, "failed its check, " + std::to_string(text.size()) + " bytes kept");
  EXPECT_EQ(read_file(dest / "tidepost.msg"), text);
}

}  // namespace
