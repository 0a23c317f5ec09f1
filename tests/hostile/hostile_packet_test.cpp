// Hostile packets through READ MESSAGES: whatever the board sent, the road
// ends with a notice that says why, nothing is written outside the current
// directory, and the packet stays where it was.
#include <gtest/gtest.h>

#include <unistd.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "hostile/extract_case.hpp"
#include "hostile/scratch_mount.hpp"
#include "platform/pc/headless.hpp"
#include "platform/pc/keyboard.hpp"
#include "reader/packets.hpp"
#include "support/archive_builder.hpp"
#include "support/reader_fixture.hpp"
#include "tools/packet/packet_builder.hpp"

namespace fs = std::filesystem;
namespace kb = pc::keyboard;
using namespace testing_pc;
using Names = std::vector<std::string>;

namespace {

constexpr const char* kPacket = "MAIL.QZ1";
constexpr const char* kMessageFile = "tidepost.msg";

const char kOneMessage[] = R"(
sub Main Board
title: Hello
from: The Sysop
date: 01/01/92 10:00
|Welcome aboard.
end
)";

// The message text of a notice box (row 12 inside the frame), without the
// blanks around it.
std::string notice_text() { return trimmed_text(1, 12, 78); }

// A notice of a refused entry: the prefix, the entry's name (shortened in
// the middle when long), and why, in parentheses at the end, within the box.
void expect_refusal(const std::string& notice, const std::string& prefix, const std::string& name,
                    const std::string& why) {
  EXPECT_EQ(notice.rfind(prefix, 0), 0u) << notice;
  const std::string tail = " (" + why + ")";
  ASSERT_GE(notice.size(), tail.size()) << notice;
  EXPECT_EQ(notice.substr(notice.size() - tail.size()), tail) << notice;
  const std::string shown = notice.substr(prefix.size(), notice.size() - prefix.size() - tail.size());
  if (shown != name) {
    EXPECT_EQ(name.rfind(shown.substr(0, shown.find("...")), 0), 0u) << notice;
  }
  EXPECT_LE(notice.size() + 2, 78u) << "fits inside the box: " << notice;
}

// The screen's rows 6 to 23 (the message window) as one text.
std::string window_text() {
  std::string t;
  for (int r = 6; r <= 23; ++r) t += row_text(r) + "\n";
  return t;
}

// The layout of each case, under the fixture's directory:
//   work/     the current directory, where packets are extracted
//   packets/  the packet directory, holding MAIL.QZ1 only
class HostileRoad : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    fs::create_directory(work());
    fs::create_directory(packets());
    fs::current_path(work());
  }

  fs::path work() const { return dir() / "work"; }
  fs::path packets() const { return dir() / "packets"; }
  fs::path packet() const { return packets() / kPacket; }
  // A name outside the current directory that hostile entries aim at.
  fs::path escaped() const { return dir() / "escaped"; }

  std::string good_messages() const { return messages(kOneMessage); }

  // Fresh directories for the next case of a table.
  void reset() {
    fs::current_path(dir());
    for (const fs::path& p : {work(), packets()}) {
      fs::remove_all(p);
      fs::create_directory(p);
    }
    fs::remove_all(escaped());
    fs::current_path(work());
  }

  // Runs READ MESSAGES on the packet directory: Enter picks the packet,
  // then each wait takes the next key. What each wait showed on row 12;
  // titles() has the header box's title at each wait.
  Names read(std::vector<std::uint16_t> keys, const char* delete_after = "Y") {
    Names shown;
    titles_.clear();
    windows_.clear();
    script().key(kb::kEnter);
    for (std::uint16_t k : keys) {
      script()
          .then([&] {
            shown.push_back(notice_text());
            titles_.push_back(header_title());
            windows_.push_back(window_text());
          })
          .key(k);
    }
    Options options;
    set_text(options.packet_dir, packets().string() + "/");
    set_text(options.editor_cmd, "EDIT");
    set_text(options.delete_after, delete_after);
    try {
      read_packet(options, {"quillpak.cfg"});
    } catch (const pc::ScriptExhausted&) {
      ADD_FAILURE() << "the road waited for more keys than the case gave";
    }
    EXPECT_EQ(script().steps_left(), 0u) << "the road ended before taking every key";
    script().clear();
    return shown;
  }

  const Names& titles() const { return titles_; }
  // The message window's text at each wait.
  const Names& windows() const { return windows_; }

  // Nothing but the extracted regular files of the current directory
  // changed; the packet is untouched.
  void expect_contained(const std::string& packet_bytes) {
    Names outside;
    for (const std::string& name : tree(dir())) {
      if (name.rfind("work/", 0) != 0) outside.push_back(name);
    }
    EXPECT_EQ(outside, (Names{"packets", std::string("packets/") + kPacket, "work"}));
    EXPECT_EQ(read_file(packet()), packet_bytes) << "the packet is kept as it was";
    for (const auto& e : fs::recursive_directory_iterator(work())) {
      EXPECT_TRUE(fs::is_regular_file(fs::symlink_status(e.path()))) << e.path();
      EXPECT_EQ(e.path().filename().string().find(".quillpak-"), std::string::npos)
          << "a partial file was left: " << e.path();
    }
  }

 private:
  Names titles_;
  Names windows_;
};

// One hostile entry, alone or beside a good message file.
struct EntryCase {
  const char* label;
  std::function<void(const fs::path& packet, const std::vector<Entry>& extra)> make;
  std::string name;  // the entry's name as the notice shows it
  std::string why;   // why the extractor refuses it
};

TEST_F(HostileRoad, AHostileEntryEndsInANoticeOrIsSkippedWithOne) {
  const std::string abs = escaped().string();
  const auto zip = [](std::vector<Entry> members) {
    return [members](const fs::path& p, const std::vector<Entry>& extra) {
      std::vector<Entry> all = members;
      all.insert(all.end(), extra.begin(), extra.end());
      write_file(p, raw_zip(all));
    };
  };
  const auto archive = [](Format format, std::vector<Entry> entries) {
    return [format, entries](const fs::path& p, const std::vector<Entry>& extra) {
      std::vector<Entry> all = entries;
      all.insert(all.end(), extra.begin(), extra.end());
      ASSERT_TRUE(write_archive(p, format, all));
    };
  };
  const EntryCase cases[] = {
      {"absolute path", zip({{abs, "x"}}), abs, "absolute path"},
      {"dot dot", zip({{"../escaped", "x"}}), "../escaped", "path outside the directory"},
      {"dot dot deeper", zip({{"a/../../escaped", "x"}}), "a/../../escaped",
       "path outside the directory"},
      {"backslashes", zip({{"..\\escaped", "x"}}), "../escaped", "path outside the directory"},
      {"symbolic link (zip writer)",
       archive(Format::zip, {{"link.msg", "", S_IFLNK, "../escaped"}}), "link.msg", "symbolic link"},
      {"symbolic link (mode bits)", zip({{.name = "link.msg", .data = abs, .type = S_IFLNK, .perm = 0777}}), "link.msg",
       "symbolic link"},
      {"hard link", archive(Format::tar, {{"hard.msg", "", S_IFREG, "../escaped", true}}),
       "hard.msg", "hard link"},
      {"device (tar)", archive(Format::tar, {{"dev.msg", "", S_IFCHR}}), "dev.msg", "device"},
      {"device (mode bits)", zip({{"dev.msg", "", S_IFBLK}}), "dev.msg", "device"},
      {"FIFO", archive(Format::tar, {{"fifo.msg", "", S_IFIFO}}), "fifo.msg", "FIFO"},
  };
  for (const EntryCase& c : cases) {
    SCOPED_TRACE(c.label);
    reset();
    c.make(packet(), {});
    const std::string bytes = read_file(packet());
    const Names shown = read({kb::kEnter});
    EXPECT_EQ(shown.size(), 1u);
    if (!shown.empty()) {
      expect_refusal(shown[0], "CANNOT EXTRACT PACKET: entry refused: ", c.name, c.why);
    }
    EXPECT_TRUE(tree(work()).empty());
    expect_contained(bytes);

    // Beside a good message file the packet is read, after a notice.
    reset();
    c.make(packet(), {{kMessageFile, good_messages()}});
    const Names beside = read({kb::kEnter, kb::kEsc}, "N");
    EXPECT_EQ(beside.size(), 2u);
    if (beside.size() == 2) {
      expect_refusal(beside[0], "PACKET ENTRY SKIPPED: ", c.name, c.why);
      EXPECT_EQ(titles()[1], "1/1: Hello");
    }
    EXPECT_EQ(tree(work()), Names{kMessageFile});
    expect_contained(read_file(packet()));
  }
}

TEST_F(HostileRoad, BrokenOrEmptyPacketsEndInANoticeWithTheReason) {
  const std::string good = good_messages();
  ASSERT_TRUE(write_archive(dir() / "good.zip", Format::zip,
                                     {{kMessageFile, good}, {"CONTROL.DAT", "x"}}));
  const std::string zip_bytes = read_file(dir() / "good.zip");
  fs::remove(dir() / "good.zip");
  const std::string central = zip_bytes.substr(0, zip_bytes.find("PK\x01\x02") + 30);
  std::string deflated_lie = zip_bytes;
  declare_size(deflated_lie, 0xFFFFFFF0u);

  struct Case {
    const char* label;
    std::function<void(const fs::path&)> make;
    std::string reason;
  } const cases[] = {
      {"not an archive", [](const fs::path& p) { write_file(p, "Hello there.\r\n"); },
       "not an archive"},
      {"an empty file", [](const fs::path& p) { write_file(p, ""); }, "not an archive"},
      {"an empty archive",
       [](const fs::path& p) { ASSERT_TRUE(write_archive(p, Format::zip, {})); },
       "packet holds no files"},
      {"a truncated central directory", [&](const fs::path& p) { write_file(p, central); },
       "damaged archive"},
      {"4 GiB declared, stored",
       [&](const fs::path& p) {
         write_file(p, raw_zip({{.name = kMessageFile, .data = good, .declared_size = 0xFFFFFFF0u}}));
       },
       "packet too large (limit 1 GiB)"},
      {"4 GiB declared, ZIP64",
       [&](const fs::path& p) {
         write_file(p, raw_zip({{.name = kMessageFile,
                                 .data = good,
                                 .declared_size = (1ull << 32) + 16,
                                 .zip64 = true}}));
       },
       "packet too large (limit 1 GiB)"},
      {"4 GiB declared, deflated", [&](const fs::path& p) { write_file(p, deflated_lie); },
       "packet too large (limit 1 GiB)"},
      {"a directory named tidepost.msg",
       [](const fs::path& p) {
         ASSERT_TRUE(write_archive(p, Format::zip, {{"tidepost.msg/", "", S_IFDIR}}));
       },
       "packet holds no files"},
      {"a directory named tidepost.msg and another file",
       [](const fs::path& p) {
         ASSERT_TRUE(write_archive(
             p, Format::zip, {{"tidepost.msg/", "", S_IFDIR}, {"README.TXT", "hi"}}));
       },
       "packet holds no tidepost.msg"},
      {"a link first, the file second",
       [&](const fs::path& p) {
         ASSERT_TRUE(write_archive(
             p, Format::tar, {{kMessageFile, "", S_IFLNK, "../escaped"}, {kMessageFile, good}}));
       },
       "entry refused: tidepost.msg (symbolic link)"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    reset();
    c.make(packet());
    const std::string bytes = read_file(packet());
    EXPECT_EQ(read({kb::kEnter}), Names{"CANNOT EXTRACT PACKET: " + c.reason});
    EXPECT_FALSE(fs::exists(fs::symlink_status(work() / kMessageFile)));
    expect_contained(bytes);
  }
}

TEST_F(HostileRoad, EncryptedPacketsEndInANotice) {
  write_file(dir() / kMessageFile, good_messages());
  ASSERT_EQ(run_zip(dir(), {"-P", "secret", packet().string(), kMessageFile}), 0);
  fs::remove(dir() / kMessageFile);
  const std::string bytes = read_file(packet());
  EXPECT_EQ(read({kb::kEnter}),
            Names{"CANNOT EXTRACT PACKET: entry refused: tidepost.msg (encrypted entry)"});
  EXPECT_TRUE(tree(work()).empty());
  expect_contained(bytes);
}

// What is already in the current directory under the message file's name
// is never followed or replaced by anything but a file.
TEST_F(HostileRoad, TheMessageFileNameHeldByADirectoryOrLink) {
  const fs::path outside = dir() / "escaped";
  struct Case {
    const char* label;
    std::function<void()> setup;
  } const cases[] = {
      {"directory", [&] { fs::create_directory(work() / kMessageFile); }},
      {"link to a file outside",
       [&] {
         write_file(outside, "mine");
         fs::create_symlink(outside, work() / kMessageFile);
       }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    reset();
    ASSERT_TRUE(packet::write_zip(packet().string(), {{kMessageFile, good_messages()}}));
    c.setup();
    const Names shown = read({kb::kEnter});
    EXPECT_EQ(shown.size(), 1u);
    for (const std::string& notice : shown) {
      EXPECT_EQ(notice.rfind("CANNOT EXTRACT PACKET: entry refused: tidepost.msg (a directory", 0),
                0u)
          << notice;
    }
    if (fs::exists(outside)) {
      EXPECT_EQ(read_file(outside), "mine");
      fs::remove(work() / kMessageFile);
      fs::remove(outside);
    } else {
      fs::remove(work() / kMessageFile);
    }
    expect_contained(read_file(packet()));
  }
}

// A DOS packer stores names in capitals; the message file is found
// whatever its case, and the first of repeated names is the one read.
TEST_F(HostileRoad, TheMessageFileIsFoundWhateverItsCase) {
  const std::string other = messages(R"(
sub Other
title: Not this one
from: x
date: d
end
)");
  struct Case {
    const char* label;
    std::vector<std::pair<std::string, std::string>> members;
    Names notices;
  } const cases[] = {
      {"capitals", {{"TIDEPOST.MSG", good_messages()}}, {}},
      {"repeated in other case",
       {{"TIDEPOST.MSG", good_messages()}, {kMessageFile, other}},
       {"PACKET ENTRY SKIPPED: tidepost.msg (duplicate name)"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    reset();
    ASSERT_TRUE(packet::write_zip(packet().string(), c.members));
    std::vector<std::uint16_t> keys(c.notices.size(), kb::kEnter);
    keys.push_back(kb::kEsc);
    Names shown = read(keys, "N");
    EXPECT_EQ(titles().back(), "1/1: Hello");
    shown.pop_back();  // the reader's row 12
    EXPECT_EQ(shown, c.notices);
    EXPECT_EQ(tree(work()), Names{kMessageFile}) << "kept under the name the menu removes";
  }
}

// A damaged entry costs only itself: the notice names it, then the
// messages are read. A damaged message file is read as far as it came out,
// after a notice that says so.
TEST_F(HostileRoad, ADamagedEntryIsSkippedAndTheMessagesRead) {
  const std::string good = good_messages();
  const std::vector<Entry> members = {
      {kMessageFile, good}, {"bulletin.txt", std::string(20000, 'b')}, {"after.txt", "after"}};
  std::string bad_bulletin = raw_zip(members);
  hostile::damage_member(bad_bulletin, "bulletin.txt", 100);
  std::string bad_messages = raw_zip(members);
  const std::size_t at = good.find("aboard");
  ASSERT_NE(at, std::string::npos);
  hostile::damage_member(bad_messages, kMessageFile, at);  // 'a' ^ 0x55 is '4'
  struct Case {
    const char* label;
    std::string zip;
    std::string notice;
    std::string text;  // in the message window
    Names files;
  } const cases[] = {
      {"a later member", bad_bulletin, "PACKET ENTRY SKIPPED: bulletin.txt (damaged)",
       "Welcome aboard.", {"after.txt", kMessageFile}},
      {"the message file", bad_messages,
       "PACKET DAMAGED: tidepost.msg failed its check, " + std::to_string(good.size()) +
           " bytes kept",
       "Welcome 4board.", {"after.txt", "bulletin.txt", kMessageFile}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    reset();
    write_file(packet(), c.zip);
    const Names shown = read({kb::kEnter, kb::kEsc}, "N");
    ASSERT_EQ(shown.size(), 2u);
    EXPECT_EQ(shown[0], c.notice);
    EXPECT_EQ(titles()[1], "1/1: Hello");
    EXPECT_NE(windows()[1].find(c.text), std::string::npos) << windows()[1];
    EXPECT_EQ(tree(work()), c.files);
    expect_contained(c.zip);
  }
}

// The free disk is the other limit: a packet larger than the file system
// holds ends in a notice and leaves no partial file.
TEST_F(HostileRoad, APacketLargerThanTheDiskEndsInANotice) {
  hostile::ScratchMount disk(work(), "size=256k");
  if (!disk.mounted()) GTEST_SKIP() << "cannot mount a tmpfs here: " << disk.error();
  fs::current_path(work());  // the mount point, now a file system of its own
  ASSERT_TRUE(write_archive(
      packet(), Format::zip,
      {{kMessageFile, good_messages() + std::string(1 << 20, '\0')}}));
  EXPECT_EQ(read({kb::kEnter}),
            Names{"CANNOT EXTRACT PACKET: cannot write tidepost.msg: No space left on device"});
  EXPECT_TRUE(tree(work()).empty());
  fs::current_path(dir());
}

}  // namespace
