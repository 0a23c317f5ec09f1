// A packet never replaces a file of the user's: the program's own files, a
// hidden file or any name already there is refused and named, the existing
// file byte for byte as it was. Only the work file replaces, and only a
// regular file.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cctype>
#include <filesystem>
#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "hostile/extract_case.hpp"
#include "platform/extract/extract_names.hpp"
#include "support/archive_builder.hpp"
#include "support/files.hpp"

namespace fs = std::filesystem;
namespace ex = pc::extract;
using namespace testing_pc;
using hostile::Names;

namespace {

class ExtractReplace : public hostile::ExtractCase {};

const std::string kMessages = "From: Sysop\r\nHello\r\n";

// What the attack planted, under the names of the user's files.
const std::vector<Entry> kPlanted = {
    {"q.cfg", "EDITOR=touch pwned; vi %1\r\n"},
    {"MAIL.rsp", ""},
    {"OTHER.QZ1", "not a packet"},
    {"message.txt", "posted for you"},
    {"message.001", ""},
    {".bashrc", "touch pwned\n"},
    {"tidepost.msg", kMessages},
};

// The user's files, as they are before the packet comes.
const std::map<std::string, std::string> kUsers = {
    {"q.cfg", "EDITOR=vi %1\r\n"},  {"MAIL.rsp", "unsent reply"}, {"OTHER.QZ1", "PK old packet"},
    {"message.txt", "my draft"},    {"message.001", "kept reply"}, {".bashrc", "PS1='$ '\n"},
};

TEST_F(ExtractReplace, ThePlantedFilesAreRefusedAndTheUsersFilesKept) {
  ASSERT_TRUE(write_archive(packet(), Format::zip, kPlanted));
  const Names refused = {"q.cfg (protected name)",      "MAIL.rsp (protected name)",
                         "OTHER.QZ1 (protected name)",  "message.txt (protected name)",
                         "message.001 (protected name)", ".bashrc (name begins with a dot)"};
  for (bool forced : {false, true}) {
    for (bool users_files : {false, true}) {
      SCOPED_TRACE(std::string(hostile::mode_name(forced)) +
                   (users_files ? ", the user's files there" : ", an empty directory"));
      reset(forced);
      if (users_files) {
        for (const auto& [name, text] : kUsers) write_file(dest() / name, text);
      }
      const ex::Result r = extract({}, hostile::reader_options());
      EXPECT_TRUE(r.ok) << r.reason;
      EXPECT_EQ(r.files, Names{"tidepost.msg"});
      EXPECT_EQ(r.refused, refused);
      for (const auto& [name, text] : kUsers) {
        if (users_files) {
          EXPECT_EQ(read_file(dest() / name), text) << name;
        } else {
          EXPECT_FALSE(fs::exists(dest() / name)) << name;
        }
      }
      EXPECT_EQ(read_file(dest() / "tidepost.msg"), kMessages);
    }
  }
}

// Without a protected name the rule still holds: whatever is there stays.
TEST_F(ExtractReplace, NoNameAlreadyThereIsReplacedOrTruncated) {
  ASSERT_TRUE(write_archive(packet(), Format::zip, kPlanted));
  for (bool forced : {false, true}) {
    SCOPED_TRACE(hostile::mode_name(forced));
    reset(forced);
    for (const auto& [name, text] : kUsers) write_file(dest() / name, text);
    write_file(dest() / "tidepost.msg", "an earlier one");
    const ex::Result r = extract();
    EXPECT_FALSE(r.ok);
    EXPECT_TRUE(r.files.empty());
    EXPECT_EQ(r.refused.size(), kPlanted.size());
    for (const std::string& why : r.refused) {
      EXPECT_TRUE(why.ends_with(" (a file of that name is there already)") ||
                  why == ".bashrc (name begins with a dot)")
          << why;
    }
    for (const auto& [name, text] : kUsers) EXPECT_EQ(read_file(dest() / name), text);
    EXPECT_EQ(read_file(dest() / "tidepost.msg"), "an earlier one");
  }
}

TEST_F(ExtractReplace, ProtectedNamesMatchInAnyCaseAsDosWildCards) {
  struct Case {
    const char* pattern;
    const char* name;
    bool match;
  } const cases[] = {
      {"q.cfg", "Q.CFG", true},           {"q.cfg", "q.cfg.bak", false},
      {"*.rsp", "MAIL.RSP", true},        {"*.rsp", "mail.rsp2", false},
      {"*.rsp", ".rsp", true},            {"*.qz*", "other.qz", true},
      {"*.qz*", "OTHER.QZ1", true},       {"*.qz*", "kelp-2026.qzx.txt", true},
      {"*.qz*", "other.q", false},        {"message.???", "message.001", true},
      {"message.???", "MESSAGE.1", true}, {"message.???", "message.", true},
      {"message.???", "message.1234", false}, {"message.???", "message", false},
      {"message.txt", "message.txt ", false}, {"????.msg", "ab.msg", true},
      {"????.msg", "abcde.msg", false},   {"*", "", true},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(ex::dos_match(c.pattern, c.name), c.match) << c.pattern << " on " << c.name;
  }
}

// The rule as it reads: '*' takes any run, '?' one character or none where
// the name ends or a dot follows, a letter its own in either case.
bool reference_match(std::string_view p, std::string_view n) {
  if (p.empty()) return n.empty();
  const auto rest = p.substr(1);
  if (p[0] == '*') {
    for (std::size_t k = 0; k <= n.size(); ++k) {
      if (reference_match(rest, n.substr(k))) return true;
    }
    return false;
  }
  if (p[0] == '?') {
    if ((n.empty() || n[0] == '.') && reference_match(rest, n)) return true;
    return !n.empty() && reference_match(rest, n.substr(1));
  }
  return !n.empty() && std::tolower(static_cast<unsigned char>(p[0])) ==
                           std::tolower(static_cast<unsigned char>(n[0])) &&
         reference_match(rest, n.substr(1));
}

// Every pattern of up to four of "aB.*?" against every name of up to five
// of "abA.": plain letters before, between and after the wild cards.
TEST_F(ExtractReplace, DosMatchAgreesWithTheRuleOnEveryShortPatternAndName) {
  const auto all = [](std::string_view alphabet, std::size_t longest) {
    std::vector<std::string> out{""};
    for (std::size_t from = 0; out.back().size() < longest;) {
      const std::size_t to = out.size();
      for (std::size_t i = from; i < to; ++i) {
        for (char c : alphabet) out.push_back(out[i] + c);
      }
      from = to;
    }
    return out;
  };
  const std::vector<std::string> patterns = all("aB.*?", 4), names = all("abA.", 5);
  int matched = 0;
  for (const std::string& p : patterns) {
    for (const std::string& n : names) {
      const bool want = reference_match(p, n);
      ASSERT_EQ(ex::dos_match(p, n), want) << '"' << p << "\" on \"" << n << '"';
      matched += want;
    }
  }
  EXPECT_GT(matched, 1000);
}

// The work file replaces a regular file, a hard link's other name keeping
// its text; a link, a FIFO or a directory in its place is refused.
TEST_F(ExtractReplace, TheWorkFileReplacesOnlyARegularFile) {
  const fs::path outside = root() / "outside";
  ASSERT_TRUE(
      write_archive(packet(), Format::zip, {{"TIDEPOST.MSG", kMessages}, {"other.dat", "x"}}));
  struct Case {
    const char* label;
    void (*plant)(const fs::path& at, const fs::path& outside);
    bool replaced;
  } const cases[] = {
      {"regular file", [](const fs::path& at, const fs::path&) { write_file(at, "old"); }, true},
      {"hard link", [](const fs::path& at, const fs::path& o) { fs::create_hard_link(o, at); },
       true},
      {"symbolic link", [](const fs::path& at, const fs::path& o) { fs::create_symlink(o, at); },
       false},
      {"FIFO", [](const fs::path& at, const fs::path&) { mkfifo(at.c_str(), 0600); }, false},
      {"directory", [](const fs::path& at, const fs::path&) { fs::create_directory(at); }, false},
  };
  for (const Case& c : cases) {
    for (bool forced : {false, true}) {
      SCOPED_TRACE(std::string(c.label) + ", " + hostile::mode_name(forced));
      reset(forced);
      write_file(outside, "the user's file");
      c.plant(dest() / "tidepost.msg", outside);
      const ex::Result r = extract({}, hostile::reader_options());
      EXPECT_TRUE(r.ok) << r.reason;
      EXPECT_EQ(read_file(outside), "the user's file");
      if (c.replaced) {
        EXPECT_EQ(r.files, (Names{"tidepost.msg", "other.dat"})) << "under the work file's name";
        EXPECT_TRUE(r.refused.empty());
        EXPECT_EQ(read_file(dest() / "tidepost.msg"), kMessages);
      } else {
        EXPECT_EQ(r.files, Names{"other.dat"});
        EXPECT_EQ(r.refused,
                  Names{"TIDEPOST.MSG (a directory or link of that name is in the way)"});
      }
      EXPECT_EQ(listing(dest()), (Names{"other.dat", "tidepost.msg"}));
    }
  }
}

// A name made while the file is being written, by whatever races the
// extraction, is not replaced either: the check is the move into place.
TEST_F(ExtractReplace, ANameMadeDuringTheWritingIsNotReplaced) {
  ASSERT_TRUE(write_archive(
      packet(), Format::zip,
      {{"big.dat", std::string(512 * 1024, 'b')}, {"tidepost.msg", std::string(300000, 'm')}}));
  ex::Options options = hostile::reader_options();
  options.progress = [&](const ex::Progress& p) {
    // Inside each file's writing: another big.dat, then a link for the
    // work file.
    if (p.bytes > 0 && p.bytes < 512 * 1024 && !fs::exists(dest() / "big.dat")) {
      write_file(dest() / "big.dat", "MINE");
    }
    if (p.bytes > 512 * 1024 && !fs::exists(fs::symlink_status(dest() / "tidepost.msg"))) {
      fs::create_symlink(root() / "outside", dest() / "tidepost.msg");
    }
    return true;
  };
  const ex::Result r = extract({}, options);
  EXPECT_EQ(r.refused, (Names{"big.dat (a file of that name is there already)",
                              "tidepost.msg (a directory or link of that name is in the way)"}));
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(read_file(dest() / "big.dat"), "MINE");
  EXPECT_TRUE(fs::is_symlink(dest() / "tidepost.msg"));
  EXPECT_FALSE(fs::exists(root() / "outside"));
  EXPECT_EQ(listing(dest()), (Names{"big.dat", "tidepost.msg"})) << "no temporary left";
}

}  // namespace
