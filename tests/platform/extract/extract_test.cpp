#include "platform/extract/extract.hpp"

#include <archive_entry.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdint>
#include <ctime>
#include <filesystem>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/extract/extract_names.hpp"
#include "support/archive_builder.hpp"
#include "support/env_guard.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace fs = std::filesystem;
namespace ex = pc::extract;

namespace {

using namespace testing_pc;
using Names = std::vector<std::string>;

// ---- files ----

Names sorted(Names names) {
  std::sort(names.begin(), names.end());
  return names;
}

bool any_link_under(const fs::path& dir) {
  for (const auto& e : fs::recursive_directory_iterator(dir)) {
    if (e.is_symlink()) return true;
  }
  return false;
}

// Bytes that no text rule or compressor leaves alone by accident.
std::string noise(std::size_t n, std::uint32_t seed) {
  std::string s(n, '\0');
  for (char& c : s) {
    seed = seed * 1103515245u + 12345u;
    c = static_cast<char>(seed >> 24);
  }
  return s;
}

std::string all_bytes() {
  std::string s;
  for (int round = 0; round < 4; ++round) {
    for (int b = 0; b < 256; ++b) s += static_cast<char>(b);
  }
  return s + "\r\n\x1a";
}

// ---- archives ----

// Every fixture file's modification time, as the archive builder's.
constexpr std::time_t stamp = kEntryTime;

bool is_zip(Format f) { return f == Format::zip || f == Format::raw_zip; }

const char* mode_name(bool forced) { return forced ? "through unzip" : "through libarchive"; }

class Extract : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(root_ / "in" / "stage");
    fs::create_directories(dest());
  }
  void TearDown() override { ex::force_fallback(false); }

  fs::path in(const std::string& name) const { return root_ / "in" / name; }
  fs::path out() const { return root_ / "out"; }
  fs::path dest() const { return out() / "dest"; }

  void clear_dest() {
    fs::remove_all(dest());
    fs::create_directories(dest());
  }

  ex::Result extract(const fs::path& archive, const ex::Limits& limits = {}) {
    return ex::packet(archive, dest(), limits);
  }

  // The zip program over staged files (stored names are the base names), in
  // the order given; extra options first.
  fs::path zip_of(const std::string& name, const std::vector<std::pair<std::string, std::string>>& files,
                  const std::vector<std::string>& options = {}, mode_t perm = 0644) {
    const fs::path archive = in(name);
    std::vector<std::string> args{"-j"};
    args.insert(args.end(), options.begin(), options.end());
    args.push_back(archive);
    for (const auto& [file, data] : files) {
      const fs::path staged = root_ / "in" / "stage" / file;
      write_file(staged, data);
      chmod(staged.c_str(), perm);
      const timespec times[2] = {{stamp, 0}, {stamp, 0}};
      utimensat(AT_FDCWD, staged.c_str(), times, 0);
      args.push_back(staged);
    }
    EXPECT_EQ(run_zip(root_ / "in", args), 0) << "zip " << name;
    return archive;
  }

  // Nothing was written outside the destination: out/ holds only dest/, and
  // no link was made anywhere.
  void expect_contained() {
    EXPECT_EQ(listing(out()), Names{"dest"});
    EXPECT_FALSE(any_link_under(out()));
  }

  ScratchDir root_{"qpx"};
};

// ---- good archives ----

TEST_F(Extract, GoodArchivesKeepEveryByte) {
  const std::vector<std::pair<std::string, std::string>> files{
      {"tidepost.msg", all_bytes()},
      {"CONTROL.DAT", "Kelp BBS\r\nTIDEPOST\r\n"},
      {"big.bin", noise(300 * 1024, 7)},  // several buffers' worth
      {"empty.txt", ""},
  };
  std::vector<Entry> entries;
  for (const auto& [name, data] : files) entries.push_back({name, data});
  struct Builder {
    const char* label;
    Format format;
    std::function<fs::path()> make;
  } const builders[] = {
      {"zip program, deflated", Format::zip,
       [&] { return zip_of("deflated.qz1", files, {}, 0700); }},
      {"zip program, stored", Format::zip,
       [&] { return zip_of("stored.qz1", files, {"-0"}, 0600); }},
      {"libarchive zip", Format::zip,
       [&] {
         EXPECT_TRUE(write_archive(in("la.qz1"), Format::zip, entries));
         return in("la.qz1");
       }},
      {"libarchive tar.gz", Format::tar_gz,
       [&] {
         EXPECT_TRUE(write_archive(in("la.tgz"), Format::tar_gz, entries));
         return in("la.tgz");
       }},
  };
  const mode_t mask = umask(0);
  umask(mask);
  Names expected;
  for (const auto& f : files) expected.push_back(f.first);
  expected = sorted(expected);

  for (const Builder& b : builders) {
    const fs::path archive = b.make();
    for (bool forced : {false, true}) {
      if (forced && !is_zip(b.format)) continue;
      SCOPED_TRACE(std::string(b.label) + ", " + mode_name(forced));
      clear_dest();
      ex::force_fallback(forced);
      const ex::Result r = extract(archive);
      EXPECT_TRUE(r.ok) << r.reason;
      EXPECT_EQ(r.reason, "");
      EXPECT_TRUE(r.refused.empty());
      EXPECT_EQ(sorted(r.files), expected);
      EXPECT_EQ(listing(dest()), expected);  // no temporary or private names left
      for (const auto& [name, data] : files) {
        EXPECT_EQ(read_file(dest() / name), data) << name;
        struct stat st {};
        ASSERT_EQ(lstat((dest() / name).c_str(), &st), 0);
        EXPECT_TRUE(S_ISREG(st.st_mode));
        EXPECT_EQ(st.st_mode & 07777, 0644 & ~mask) << name;  // archive modes not restored
        EXPECT_EQ(st.st_mtime, stamp) << name;
      }
      expect_contained();
    }
  }
}

// Only the work file replaces an earlier file, and one that fails its
// check replaces it too: what was read of it is kept, and said so.
TEST_F(Extract, TheWorkFileReplacesAnEarlierOneAndIsKeptWhenDamaged) {
  std::string good = raw_zip({{"tidepost.msg", "new messages, all of them"}});
  write_file(in("good.qz1"), good);
  std::string bad = good;
  bad[good.find("all of them")] ^= 0x20;  // stored data no longer matches its CRC
  write_file(in("bad.qz1"), bad);
  const ex::Options work{.work_file = "tidepost.msg"};

  for (bool forced : {false, true}) {
    SCOPED_TRACE(mode_name(forced));
    ex::force_fallback(forced);
    write_file(dest() / "tidepost.msg", "OLD");
    ex::Result r = ex::packet(in("good.qz1"), dest(), {}, work);
    EXPECT_TRUE(r.ok) << r.reason;
    EXPECT_FALSE(r.work_file_damaged);
    EXPECT_EQ(read_file(dest() / "tidepost.msg"), "new messages, all of them");

    write_file(dest() / "tidepost.msg", "OLD");
    r = ex::packet(in("bad.qz1"), dest(), {}, work);
    EXPECT_TRUE(r.ok) << r.reason;
    EXPECT_TRUE(r.work_file_damaged);
    EXPECT_EQ(r.work_file_damage, "failed its check, 25 bytes kept");
    EXPECT_EQ(r.files, Names{"tidepost.msg"});
    EXPECT_EQ(read_file(dest() / "tidepost.msg"), "new messages, All of them");
    EXPECT_EQ(listing(dest()), Names{"tidepost.msg"});

    write_file(dest() / "tidepost.msg", "OLD");
    r = extract(in("good.qz1"));  // no work file named: nothing is replaced
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "entry refused: tidepost.msg (a file of that name is there already)");
    EXPECT_EQ(read_file(dest() / "tidepost.msg"), "OLD");
    expect_contained();
  }
}

// ---- hostile entries ----

TEST_F(Extract, HostileEntriesAreRefusedAndNothingEscapes) {
  const std::string escaped = (out() / "escaped").string();
  struct Case {
    Format format;
    Entry entry;
    std::string refused;
  } const cases[] = {
      {Format::zip, {escaped, "x"}, escaped + " (absolute path)"},
      {Format::zip, {"../escaped", "x"}, "../escaped (path outside the directory)"},
      {Format::zip, {"a/../../escaped", "x"}, "a/../../escaped (path outside the directory)"},
      // libarchive shows a ZIP name's backslashes as slashes.
      {Format::raw_zip, {"..\\escaped", "x"}, "../escaped (path outside the directory)"},
      {Format::tar_gz, {"..\\escaped", "x"}, "..\\escaped (path outside the directory)"},
      {Format::zip, {"sub/escaped", "x"}, "sub/escaped (name has a directory part)"},
      {Format::zip, {"bad\x1b]0;title\x07", "x"}, "bad?]0;title? (control character in name)"},
      {Format::zip, {"link", "", AE_IFLNK, escaped}, "link (symbolic link)"},
      {Format::tar_gz, {"link", "", AE_IFLNK, "../escaped"}, "link (symbolic link)"},
      {Format::tar_gz, {"hard", "", AE_IFREG, "tidepost.msg", true}, "hard (hard link)"},
      {Format::tar_gz, {"dev", "", AE_IFCHR}, "dev (device)"},
      {Format::raw_zip, {"dev", "", AE_IFCHR}, "dev (device)"},
      {Format::tar_gz, {"fifo", "", AE_IFIFO}, "fifo (FIFO)"},
  };
  const std::string messages = "From: Sysop\r\nHello\r\n";
  int n = 0;
  for (const Case& c : cases) {
    for (bool alone : {false, true}) {
      std::vector<Entry> entries{c.entry};
      if (!alone) entries.push_back({"tidepost.msg", messages});
      const fs::path archive = in("hostile" + std::to_string(n++));
      ASSERT_TRUE(write_archive(archive, c.format, entries));
      for (bool forced : {false, true}) {
        if (forced && !is_zip(c.format)) continue;
        SCOPED_TRACE(c.refused + (alone ? ", alone, " : ", with tidepost.msg, ") +
                     mode_name(forced));
        clear_dest();
        ex::force_fallback(forced);
        const ex::Result r = extract(archive);
        EXPECT_EQ(r.refused, Names{c.refused});
        if (alone) {
          EXPECT_FALSE(r.ok);
          EXPECT_EQ(r.reason, "entry refused: " + c.refused);
          EXPECT_TRUE(r.files.empty());
          EXPECT_TRUE(listing(dest()).empty());
        } else {
          EXPECT_TRUE(r.ok) << r.reason;
          EXPECT_EQ(r.reason, "");
          EXPECT_EQ(r.files, Names{"tidepost.msg"});
          EXPECT_EQ(listing(dest()), Names{"tidepost.msg"});
          EXPECT_EQ(read_file(dest() / "tidepost.msg"), messages);
        }
        expect_contained();
      }
    }
  }
}

TEST_F(Extract, DirectoriesAreSkippedUnlessTheyShadowAFile) {
  ASSERT_TRUE(write_archive(in("dirs.qz1"), Format::zip,
                            {{"tidepost.msg/", "", AE_IFDIR},
                             {"sub/", "", AE_IFDIR},
                             {"tidepost.msg", "messages"}}));
  for (bool forced : {false, true}) {
    SCOPED_TRACE(mode_name(forced));
    clear_dest();
    ex::force_fallback(forced);
    const ex::Result r = extract(in("dirs.qz1"));
    EXPECT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.files, Names{"tidepost.msg"});
    EXPECT_EQ(r.refused, Names{"tidepost.msg/ (directory of the same name as a file)"});
    EXPECT_EQ(listing(dest()), Names{"tidepost.msg"});
    EXPECT_EQ(read_file(dest() / "tidepost.msg"), "messages");
    expect_contained();
  }
}

TEST_F(Extract, TheFirstOfRepeatedNamesWinsWhateverTheCase) {
  ASSERT_TRUE(write_archive(in("dups.qz1"), Format::zip,
                            {{"tidepost.msg", "first"},
                             {"tidepost.msg", "second"},
                             {"TIDEPOST.MSG", "third"},
                             {"./tidepost.msg", "fourth"}}));
  for (bool forced : {false, true}) {
    SCOPED_TRACE(mode_name(forced));
    clear_dest();
    ex::force_fallback(forced);
    const ex::Result r = extract(in("dups.qz1"));
    EXPECT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.files, Names{"tidepost.msg"});
    EXPECT_EQ(r.refused, (Names{"tidepost.msg (duplicate name)", "TIDEPOST.MSG (duplicate name)",
                                "./tidepost.msg (duplicate name)"}));
    EXPECT_EQ(listing(dest()), Names{"tidepost.msg"});
    EXPECT_EQ(read_file(dest() / "tidepost.msg"), "first");
  }
}

TEST_F(Extract, EncryptedEntriesAreRefused) {
  const fs::path locked = zip_of("locked.qz1", {{"tidepost.msg", "secret"}}, {"-P", "pw"});
  fs::copy_file(locked, in("mixed.qz1"));
  zip_of("mixed.qz1", {{"plain.dat", "open"}});  // adds an entry without a password
  for (bool forced : {false, true}) {
    SCOPED_TRACE(mode_name(forced));
    ex::force_fallback(forced);
    clear_dest();
    ex::Result r = extract(in("mixed.qz1"));
    EXPECT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.files, Names{"plain.dat"});
    EXPECT_EQ(r.refused, Names{"tidepost.msg (encrypted entry)"});
    EXPECT_EQ(listing(dest()), Names{"plain.dat"});

    clear_dest();
    r = extract(locked);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "entry refused: tidepost.msg (encrypted entry)");
    EXPECT_TRUE(listing(dest()).empty());
    expect_contained();
  }
}

TEST_F(Extract, NamesHeldByDirectoriesOrLinksAreNeverFollowed) {
  const fs::path outside = root_ / "target";
  const fs::path missing = out() / "escaped";
  struct Case {
    const char* label;
    std::function<void(const fs::path&)> setup;
    std::function<void(const fs::path&)> check;
  } const cases[] = {
      {"directory",
       [](const fs::path& p) {
         fs::create_directory(p);
         write_file(p / "keep", "kept");
       },
       [](const fs::path& p) {
         EXPECT_TRUE(fs::is_directory(fs::symlink_status(p)));
         EXPECT_EQ(listing(p), Names{"keep"});
         EXPECT_EQ(read_file(p / "keep"), "kept");
       }},
      {"link to a file outside",
       [&](const fs::path& p) {
         write_file(outside, "original");
         fs::create_symlink(outside, p);
       },
       [&](const fs::path& p) {
         EXPECT_TRUE(fs::is_symlink(p));
         EXPECT_EQ(fs::read_symlink(p), outside);
         EXPECT_EQ(read_file(outside), "original");
       }},
      {"dangling link",
       [&](const fs::path& p) { fs::create_symlink(missing, p); },
       [&](const fs::path& p) {
         EXPECT_TRUE(fs::is_symlink(p));
         EXPECT_FALSE(fs::exists(fs::symlink_status(missing)));
       }},
  };
  const fs::path archive = zip_of("packet.qz1", {{"tidepost.msg", "messages"}, {"other.dat", "x"}});
  for (const Case& c : cases) {
    for (bool forced : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + ", " + mode_name(forced));
      clear_dest();
      fs::remove(outside);
      c.setup(dest() / "tidepost.msg");
      ex::force_fallback(forced);
      const ex::Result r = extract(archive);
      EXPECT_TRUE(r.ok) << r.reason;
      EXPECT_EQ(r.files, Names{"other.dat"});
      EXPECT_EQ(r.refused, Names{"tidepost.msg (a directory or link of that name is in the way)"});
      c.check(dest() / "tidepost.msg");
      EXPECT_EQ(listing(dest()), (Names{"other.dat", "tidepost.msg"}));
      EXPECT_EQ(listing(out()), Names{"dest"});
    }
  }
}

TEST_F(Extract, ThePacketItselfIsNeverReplaced) {
  const fs::path built = zip_of("MAIL.QZ1", {{"MAIL.QZ1", "inner"}, {"tidepost.msg", "m"}});
  for (bool forced : {false, true}) {
    SCOPED_TRACE(mode_name(forced));
    clear_dest();
    fs::copy_file(built, dest() / "MAIL.QZ1");
    ex::force_fallback(forced);
    const ex::Result r = extract(dest() / "MAIL.QZ1");
    EXPECT_TRUE(r.ok) << r.reason;
    EXPECT_EQ(r.files, Names{"tidepost.msg"});
    EXPECT_EQ(r.refused, Names{"MAIL.QZ1 (the packet itself has that name)"});
    EXPECT_EQ(read_file(dest() / "MAIL.QZ1"), read_file(built));
  }
}

// ---- broken archives ----

TEST_F(Extract, BrokenArchivesFailWithAReason) {
  const fs::path good =
      zip_of("good.qz1", {{"tidepost.msg", noise(64 * 1024, 3)}, {"CONTROL.DAT", "x"}});
  const std::string bytes = read_file(good);
  std::string lying = read_file(zip_of("lying.qz1", {{"big.txt", std::string(50000, 'a')}}));
  declare_size(lying, 10);
  std::string short_data = lying;
  declare_size(short_data, 60000);
  std::string huge = lying;
  declare_size(huge, 0xFFFFFFF0u);

  struct Case {
    const char* label;
    std::function<void(const fs::path&)> make;
    std::string reason;
  } const cases[] = {
      {"text file", [](const fs::path& p) { write_file(p, "Hello, this is not a packet.\r\n"); },
       "not an archive"},
      {"empty file", [](const fs::path& p) { write_file(p, ""); }, "not an archive"},
      {"a directory", [](const fs::path& p) { fs::create_directory(p); }, "not an archive"},
      {"missing file", [](const fs::path&) {}, "cannot open the packet: No such file or directory"},
      {"cut in half", [&](const fs::path& p) { write_file(p, bytes.substr(0, bytes.size() / 2)); },
       "damaged archive"},
      {"cut at the central directory",
       [&](const fs::path& p) { write_file(p, bytes.substr(0, bytes.find("PK\x01\x02"))); },
       "damaged archive"},
      {"cut inside the central directory",
       [&](const fs::path& p) { write_file(p, bytes.substr(0, bytes.find("PK\x01\x02") + 30)); },
       "damaged archive"},
      {"data larger than declared", [&](const fs::path& p) { write_file(p, lying); },
       "damaged archive"},
      {"data smaller than declared", [&](const fs::path& p) { write_file(p, short_data); },
       "damaged archive"},
      {"4 GiB declared", [&](const fs::path& p) { write_file(p, huge); },
       "packet too large (limit 1 GiB)"},
      {"empty archive", [&](const fs::path& p) { ASSERT_TRUE(write_archive(p, Format::zip, {})); },
       "packet holds no files"},
      {"directories only",
       [&](const fs::path& p) {
         ASSERT_TRUE(
             write_archive(p, Format::zip, {{"sub/", "", AE_IFDIR}, {"sub/deeper/", "", AE_IFDIR}}));
       },
       "packet holds no files"},
  };
  int n = 0;
  for (const Case& c : cases) {
    const fs::path archive = in("broken" + std::to_string(n++));
    c.make(archive);
    for (bool forced : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + ", " + mode_name(forced));
      clear_dest();
      ex::force_fallback(forced);
      const ex::Result r = extract(archive);
      EXPECT_FALSE(r.ok);
      EXPECT_EQ(r.reason, c.reason);
      EXPECT_TRUE(r.files.empty());
      EXPECT_TRUE(listing(dest()).empty());
      expect_contained();
    }
  }
}

// ---- limits ----

TEST_F(Extract, TheByteLimitStopsAndLeavesNoPartialFile) {
  const fs::path archive = zip_of(
      "packet.qz1",
      {{"a.dat", noise(1000, 1)}, {"b.dat", noise(5000, 2)}, {"c.dat", noise(10, 3)}});
  struct Case {
    std::uint64_t limit;
    Names files;
    std::string reason;
  } const cases[] = {
      {3000, {}, "packet too large (limit 3000 bytes)"},  // the declared sizes, read first
      {1024, {}, "packet too large (limit 1 KiB)"},
      {6009, {}, "packet too large (limit 6009 bytes)"},
      {999, {}, "packet too large (limit 999 bytes)"},
      {6010, {"a.dat", "b.dat", "c.dat"}, ""},  // exactly the limit
  };
  for (const Case& c : cases) {
    for (bool forced : {false, true}) {
      SCOPED_TRACE(std::to_string(c.limit) + ", " + mode_name(forced));
      clear_dest();
      ex::force_fallback(forced);
      const ex::Result r = extract(archive, {.max_total_bytes = c.limit});
      EXPECT_EQ(r.ok, c.reason.empty());
      EXPECT_EQ(r.reason, c.reason);
      EXPECT_EQ(r.files, c.files);
      EXPECT_EQ(listing(dest()), c.files);
      expect_contained();
    }
  }
}

TEST_F(Extract, TheEntryLimitStopsTheExtraction) {
  const fs::path archive = zip_of("packet.qz1", {{"a", "1"}, {"b", "2"}, {"c", "3"}});
  for (bool forced : {false, true}) {
    SCOPED_TRACE(mode_name(forced));
    clear_dest();
    ex::force_fallback(forced);
    const ex::Result r = extract(archive, {.max_entries = 2});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "packet has too many entries (limit 2)");
    EXPECT_FALSE(fs::exists(dest() / "c"));
    EXPECT_EQ(listing(dest()), r.files);
  }
}

// ---- the unzip fallback ----

TEST_F(Extract, ShrunkEntriesGoThroughUnzip) {
  const std::string messages = all_bytes() + "Shrunk by an old packer.\r\n";
  write_file(in("old.qz1"), raw_zip({{"plain.dat", "stored"},
                                      {.name = "tidepost.msg", .data = messages, .shrink = true}}));
  const ex::Result r = extract(in("old.qz1"));
  EXPECT_TRUE(r.ok) << r.reason;
  EXPECT_EQ(sorted(r.files), (Names{"plain.dat", "tidepost.msg"}));
  EXPECT_EQ(read_file(dest() / "tidepost.msg"), messages);
  EXPECT_EQ(read_file(dest() / "plain.dat"), "stored");
  EXPECT_EQ(listing(dest()), (Names{"plain.dat", "tidepost.msg"}));  // private directory gone
  expect_contained();
}

TEST_F(Extract, WithoutAnUnzipProgramTheFallbackFails) {
  write_file(in("old.qz1"), raw_zip({{.name = "tidepost.msg", .data = "shrunk", .shrink = true}}));
  const fs::path plain = zip_of("plain.qz1", {{"tidepost.msg", "deflated"}});
  const fs::path empty_bin = root_ / "in" / "bin";
  fs::create_directory(empty_bin);
  // A relative PATH entry is never searched (packets are unpacked in the
  // current directory), even when it holds an unzip.
  const fs::path planted = root_ / "in" / "planted";
  const fs::path ran = root_ / "in" / "ran";
  fs::create_directory(planted);
  write_file(planted / "unzip", "#!/bin/sh\ntouch '" + ran.string() + "'\n");
  chmod((planted / "unzip").c_str(), 0755);
  EnvGuard path("PATH", empty_bin.string() + ":" +
                            fs::relative(planted, fs::current_path()).string() + ":");
  struct Case {
    const char* label;
    fs::path archive;
    bool forced;
  } const cases[] = {{"shrunk entry", in("old.qz1"), false}, {"forced", plain, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    clear_dest();
    ex::force_fallback(c.forced);
    const ex::Result r = extract(c.archive);
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.reason, "unsupported compression method (no unzip program found)");
    EXPECT_TRUE(r.files.empty());
    EXPECT_TRUE(listing(dest()).empty());
    EXPECT_FALSE(fs::exists(ran));
  }
}

// The file size limit that unzip runs under, from a program standing in front
// of it that writes down each run and then runs it.
TEST_F(Extract, UnzipRunsWithinTheDeclaredSizes) {
  std::string real_unzip;
  for (const char* dir : {"/usr/bin", "/bin", "/usr/local/bin"}) {
    if (access((std::string(dir) + "/unzip").c_str(), X_OK) == 0) {
      real_unzip = std::string(dir) + "/unzip";
      break;
    }
  }
  ASSERT_FALSE(real_unzip.empty());
  const fs::path bin = root_ / "in" / "bin";
  const fs::path runs = root_ / "in" / "runs";
  fs::create_directory(bin);
  write_file(bin / "unzip", "#!/bin/sh\n"
                             "grep '^Max file size' /proc/self/limits >> '" + runs.string() + "'\n"
                             "echo \"$@\" >> '" + runs.string() + "'\n"
                             "exec " + real_unzip + " \"$@\"\n");
  chmod((bin / "unzip").c_str(), 0755);
  EnvGuard path("PATH", bin.string() + ":/usr/bin:/bin");

  const fs::path archive = zip_of(
      "packet.qz1", {{"a.dat", noise(100, 1)}, {"b.dat", noise(200, 2)}, {"c.dat", noise(5000, 3)}});
  ex::force_fallback(true);
  const ex::Result r = extract(archive, {.max_total_bytes = 6000});
  EXPECT_TRUE(r.ok) << r.reason;
  EXPECT_EQ(r.files, (Names{"a.dat", "b.dat", "c.dat"}));
  // Two files of up to 200 bytes fit in 6000; the third, 5000 bytes, only
  // after them, alone.
  std::istringstream lines(read_file(runs));
  std::vector<std::string> limits, args;
  for (std::string line; std::getline(lines, line);) {
    if (line.starts_with("Max file size")) {
      std::istringstream fields(line.substr(13));
      std::string soft;
      fields >> soft;
      limits.push_back(soft);
    } else {
      args.push_back(line);
    }
  }
  EXPECT_EQ(limits, (std::vector<std::string>{"200", "5000"}));
  EXPECT_EQ(args, (std::vector<std::string>{"-qq -n /proc/self/fd/3 a.dat b.dat",
                                            "-qq -n /proc/self/fd/3 c.dat"}));
}

TEST_F(Extract, UnzipTakesNamesLiterallyAndNoOptionsFromTheEnvironment) {
  const std::vector<std::pair<std::string, std::string>> files{
      {"-d", "dash d"}, {"-x", "dash x"}, {"[a]", "brackets"}, {"a*", "star"},
      {"q?", "query"},  {"ab", "ab"},     {"crlf.txt", "line\r\nline\r\n"}};
  const fs::path archive = zip_of("names.qz1", files);
  const std::string elsewhere = (out() / "elsewhere").string();
  // -a would turn CR LF into LF, -d would extract elsewhere.
  EnvGuard unzip("UNZIP", "-a -d " + elsewhere);
  EnvGuard unzipopt("UNZIPOPT", "-a -d " + elsewhere);
  ex::force_fallback(true);
  const ex::Result r = extract(archive);
  EXPECT_TRUE(r.ok) << r.reason;
  Names names;
  for (const auto& [name, data] : files) {
    names.push_back(name);
    EXPECT_EQ(read_file(dest() / name), data) << name;
  }
  EXPECT_EQ(sorted(r.files), sorted(names));
  EXPECT_EQ(listing(dest()), sorted(names));
  expect_contained();
}

// ---- the name rules ----

TEST(ExtractNames, OnlyPlainNamesAreAccepted) {
  struct Case {
    std::string entry;
    std::string name;  // empty: refused
    std::string why;
  } const cases[] = {
      {"tidepost.msg", "tidepost.msg", ""},
      {"./tidepost.msg", "tidepost.msg", ""},
      {"././MAIL.QZ1", "MAIL.QZ1", ""},
      {"..x", "..x", ""},
      {"x..", "x..", ""},
      {std::string(255, 'n'), std::string(255, 'n'), ""},
      {std::string(256, 'n'), "", "name too long"},
      {"", "", "empty name"},
      {".", "", "not a file name"},
      {"..", "", "path outside the directory"},
      {"./..", "", "path outside the directory"},
      {"x/..", "", "path outside the directory"},
      {"/x", "", "absolute path"},
      {"\\x", "", "absolute path"},
      {"C:\\x", "", "name has a directory part"},
      {".\\x", "", "name has a directory part"},
      {"x/", "", "name has a directory part"},
      {"a\tb", "", "control character in name"},
      {"a\x7f", "", "control character in name"},
  };
  for (const Case& c : cases) {
    const ex::CheckedName checked = ex::check_name(c.entry);
    EXPECT_EQ(checked.why, c.why) << ex::shown_name(c.entry);
    if (c.why.empty()) {
      EXPECT_EQ(checked.name, c.name) << c.entry;
    }
  }
}

}  // namespace
