// A refused packet leaves nothing behind: the limits are checked against a
// ZIP's own directory before anything is written, and whatever stops an
// extraction (a limit, a damaged archive, a full disk, cancelling) takes
// back every file it wrote. The limits are made small to keep the cases
// quick; the road uses 1 GiB and 100,000 entries.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <string>

#include "hostile/extract_case.hpp"
#include "hostile/scratch_mount.hpp"
#include "support/archive_builder.hpp"
#include "support/files.hpp"

namespace fs = std::filesystem;
namespace ex = pc::extract;
using namespace testing_pc;
using hostile::Names;

namespace {

class ExtractLeftovers : public hostile::ExtractCase {
 protected:
  // The options given, their progress callback noting what it is told and
  // the most names it saw in the destination.
  ex::Options watched(ex::Options options = {}) {
    last_ = {};
    most_names_ = 0;
    options.progress = [this](const ex::Progress& p) {
      last_ = p;
      most_names_ = std::max(most_names_, listing(dest()).size());
      return true;
    };
    return options;
  }

  // Refused for reason, with nothing left.
  void expect_nothing_left(const ex::Result& r, const std::string& reason) const {
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, reason);
    EXPECT_TRUE(r.files.empty());
    EXPECT_TRUE(listing(dest()).empty());
  }

  ex::Progress last_;
  std::size_t most_names_ = 0;
};

const ex::Limits kSmall{.max_total_bytes = 1 << 20, .max_entries = 100};

std::vector<Entry> zero_entries(int count, std::size_t bytes) {
  std::vector<Entry> entries{{"tidepost.msg", "From: Sysop\r\n"}};
  for (int i = 0; i < count; ++i) {
    entries.push_back({"zeros" + std::to_string(i) + ".bin", std::string(bytes, '\0')});
  }
  return entries;
}

// Twenty 128 KiB entries of zeros against 1 MiB; 120 empty entries against
// 100: refused from the directory, before one byte or one file is written.
TEST_F(ExtractLeftovers, AZipOverItsLimitsIsRefusedBeforeWriting) {
  struct Case {
    const char* label;
    std::vector<Entry> entries;
    std::string reason;
  } const cases[] = {
      {"too large", zero_entries(20, 128 * 1024), "packet too large (limit 1 MiB)"},
      {"too many entries", zero_entries(119, 0), "packet has too many entries (limit 100)"},
  };
  for (const Case& c : cases) {
    ASSERT_TRUE(write_archive(packet(), Format::zip, c.entries));
    for (bool forced : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + ", " + hostile::mode_name(forced));
      reset(forced);
      expect_nothing_left(extract(kSmall, watched()), c.reason);
      EXPECT_EQ(last_.bytes, 0u) << "nothing was written first";
      EXPECT_EQ(last_.entries, 0u);
    }
  }
}

// ZIP64 sizes count as they are, not as their 32-bit marks.
TEST_F(ExtractLeftovers, TheDirectoryCountsZip64SizesAsTheyAre) {
  write_file(packet(),
             raw_zip({{.name = "tidepost.msg", .data = "m", .zip64 = true},
                      {.name = "big.dat", .data = std::string(1000, 'b'), .zip64 = true}}));
  ex::Result r = extract({.max_total_bytes = 1001});
  EXPECT_TRUE(r.ok) << r.reason;
  EXPECT_EQ(r.files, (Names{"tidepost.msg", "big.dat"}));
  reset();
  r = extract({.max_total_bytes = 1000});
  EXPECT_EQ(r.reason, "packet too large (limit 1000 bytes)");
  EXPECT_TRUE(listing(dest()).empty());
}

// Where no directory tells in advance (a tar, a ZIP whose directory lies
// about the sizes) the limit stops the writing, and what came before goes.
TEST_F(ExtractLeftovers, ALimitReachedWhileWritingTakesEverythingBack) {
  const fs::path zip = root() / "lying.zip";
  ASSERT_TRUE(write_archive(zip, Format::zip, zero_entries(20, 128 * 1024)));
  std::string lying = read_file(zip);
  for (std::size_t at = lying.find("PK\x01\x02"); at != std::string::npos;
       at = lying.find("PK\x01\x02", at + 4)) {
    lying[at + 24] = 1;  // each declares 1 byte
    for (int i = 25; i < 28; ++i) lying[at + static_cast<std::size_t>(i)] = 0;
  }
  struct Case {
    const char* label;
    std::function<void()> make;
    std::string reason;
  } const cases[] = {
      {"tar, too large",
       [&] { ASSERT_TRUE(write_archive(packet(), Format::tar, zero_entries(20, 128 * 1024))); },
       "packet too large (limit 1 MiB)"},
      {"tar, too many entries",
       [&] { ASSERT_TRUE(write_archive(packet(), Format::tar, zero_entries(119, 0))); },
       "packet has too many entries (limit 100)"},
      {"ZIP declaring 1 byte a member", [&] { write_file(packet(), lying); },
       "packet too large (limit 1 MiB)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    c.make();
    reset();
    expect_nothing_left(extract(kSmall, watched()), c.reason);
    EXPECT_GE(most_names_, 2u) << "files were written, then taken back";
  }
}

// An archive that cannot be read on after its first files: they go too.
TEST_F(ExtractLeftovers, ADamagedArchiveThatStopsTakesEverythingBack) {
  ASSERT_TRUE(write_archive(packet(), Format::tar,
                            {{"tidepost.msg", "From: Sysop\r\n"},
                             {"CONTROL.DAT", "x"},
                             {"bulletin.txt", std::string(20000, 'b')}}));
  const std::string whole = read_file(packet());
  write_file(packet(), whole.substr(0, whole.find(std::string(512, 'b')) + 512));
  expect_nothing_left(extract({}, watched(hostile::reader_options())), "damaged archive");
  EXPECT_GE(most_names_, 2u) << "the first two were written, then taken back";
}

TEST_F(ExtractLeftovers, AFullDiskTakesEverythingBack) {
  hostile::ScratchMount disk(dest(), "size=256k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
  ASSERT_TRUE(
      write_archive(packet(), Format::zip,
                    {{"tidepost.msg", "From: Sysop\r\n"}, {"big.dat", std::string(1 << 20, 'z')}}));
  for (bool forced : {false, true}) {
    SCOPED_TRACE(hostile::mode_name(forced));
    ex::force_fallback(forced);
    expect_nothing_left(extract({}, hostile::reader_options()),
                        forced ? "disk full" : "cannot write big.dat: No space left on device");
  }
}

// ---- progress and cancelling ----

// Told before each entry and after each 64 KiB, in steps no larger.
TEST_F(ExtractLeftovers, ProgressIsToldOftenAndAtLastOfEverything) {
  ASSERT_TRUE(write_archive(packet(), Format::zip,
                            {{"tidepost.msg", "From: Sysop\r\n"},
                             {"a.bin", std::string(300 * 1024, 'a')},
                             {"b.bin", ""}}));
  std::vector<ex::Progress> seen;
  ex::Options options;
  options.progress = [&](const ex::Progress& p) {
    seen.push_back(p);
    return true;
  };
  const ex::Result r = extract({}, options);
  ASSERT_TRUE(r.ok) << r.reason;
  ASSERT_GE(seen.size(), 3u + 300 / 64);
  for (std::size_t i = 1; i < seen.size(); ++i) {
    EXPECT_LE(seen[i].bytes - seen[i - 1].bytes, 64u * 1024) << i;
    EXPECT_LE(seen[i].entries - seen[i - 1].entries, 1u) << i;
  }
  EXPECT_EQ(seen.front().entries, 0u) << "once before the first entry";
  EXPECT_EQ(seen.back().bytes, 13u + 300 * 1024);
  EXPECT_EQ(seen.back().entries, 3u);
}

// Cancelled at once, in the middle of a file, after some files, or while
// unzip runs: "extraction cancelled", and nothing is left.
TEST_F(ExtractLeftovers, CancellingTakesEverythingBack) {
  ASSERT_TRUE(write_archive(packet(), Format::zip,
                            {{"tidepost.msg", "From: Sysop\r\n"},
                             {"CONTROL.DAT", "x"},
                             {"a.bin", std::string(300 * 1024, 'a')},
                             {"b.bin", "b"}}));
  // Each case's answer from the progress it is told and the files there.
  using GoOn = std::function<bool(const ex::Progress&, std::size_t files)>;
  int unzip_calls = 0;
  struct Case {
    const char* label;
    bool forced;
    GoOn go_on;
  } const cases[] = {
      {"at the first call", false, [](const ex::Progress&, std::size_t) { return false; }},
      {"inside a file", false,
       [](const ex::Progress& p, std::size_t) { return p.bytes < 14 + 100 * 1024; }},
      {"after two files", false, [](const ex::Progress&, std::size_t files) { return files < 2; }},
      // Every entry read, nothing written: unzip's run.
      {"while unzip runs", true,
       [&](const ex::Progress& p, std::size_t) {
         return !(p.entries == 4 && ++unzip_calls == 2);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    reset(c.forced);
    int asked_after = 0;
    bool said_no = false;
    std::size_t files_then = 0;
    ex::Options options = hostile::reader_options();
    options.progress = [&](const ex::Progress& p) {
      if (said_no) ++asked_after;
      files_then = listing(dest()).size();
      said_no = !c.go_on(p, files_then);
      return !said_no;
    };
    expect_nothing_left(extract({}, options), "extraction cancelled");
    EXPECT_EQ(asked_after, 0) << "asked no more once cancelled, with " << files_then
                              << " names there";
  }
}

}  // namespace
