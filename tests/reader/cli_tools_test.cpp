// The command-line tools: a packet exported as text and as mbox (read back
// by Python's mailbox), its subs listed, from an archive or a bare message
// file; damaged packets give what can be read and name the rest.
#include "reader/cli_tools.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <utime.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "support/archive_builder.hpp"
#include "support/env_guard.hpp"
#include "support/files.hpp"
#include "support/python.hpp"
#include "support/scratch_dir.hpp"
#include "tools/packet/packet_builder.hpp"

using namespace testing_pc;
namespace fs = std::filesystem;

namespace {

const char kPacket[] = R"(
sub Main Board
title: Welcome \c1home
from: The Sysop
date: 12/31/91 09:00
|Hello, caller!
|\c5Colour \xC9\xCD\xBB
end
title: Meeting
from: Marge Inlet
date: soon
|From the library:
|>From here
end
sub Caf\x82
title: Menu
from: J\x94rg
date: 01/03/92 07:05:09
|Soup
end
)";

// 1 Jan 1992 12:00:00 UTC: the packet's stamp, the date of a message whose
// date line does not parse.
constexpr std::time_t kPacketTime = 694267200;

std::string message_file(const char* description) {
  return packet::message_file(packet::parse_description(description));
}

// What a tool wrote to its two streams, and its status.
struct ToolRun {
  int status = -1;
  std::string out, err;
};

class CliToolsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directory(tmp_);
    old_cwd_ = fs::current_path();
    fs::current_path(dir_.path());
  }
  void TearDown() override { fs::current_path(old_cwd_); }

  // A packet (a ZIP holding the message file and a bulletin) made from a
  // description, with the fixed stamp.
  std::string zip_of(const std::string& messages, const std::string& name = "MAIL.QZ1") {
    const std::string path = (dir_ / name).string();
    EXPECT_TRUE(packet::write_zip(path, {{"TIDEPOST.MSG", messages}, {"bulletin.txt", "news"}}));
    stamp(path);
    return path;
  }
  static void stamp(const std::string& path) {
    const utimbuf t{kPacketTime, kPacketTime};
    ::utime(path.c_str(), &t);
  }

  template <typename Tool>
  ToolRun run(Tool tool) {
    ToolRun r;
    char *out = nullptr, *err = nullptr;
    std::size_t out_len = 0, err_len = 0;
    std::FILE* o = ::open_memstream(&out, &out_len);
    std::FILE* e = ::open_memstream(&err, &err_len);
    r.status = tool(o, e);
    std::fclose(o);
    std::fclose(e);
    r.out.assign(out, out_len);
    r.err.assign(err, err_len);
    std::free(out);
    std::free(err);
    return r;
  }
  ToolRun export_as(const std::string& packet, ExportFormat f, const std::string& output = {}) {
    return run([&](std::FILE* o, std::FILE* e) { return export_packet(packet, f, output, o, e); });
  }
  ToolRun list(const std::string& packet) {
    return run([&](std::FILE* o, std::FILE* e) { return list_packet(packet, o, e); });
  }

  ScratchDir dir_{"quillpak-cli"};
  fs::path tmp_ = dir_ / "tmp";
  EnvGuard tmpdir_{"TMPDIR", tmp_.string()};
  EnvGuard tz_{"TZ", "UTC"};
  EnvGuard locale_{"LC_ALL", "C.UTF-8"};
  EnvGuard charset_{"QUILLPAK_CHARSET", std::nullopt};
  fs::path old_cwd_;
};

const char kText[] =
    "Sub: Main Board\nTitle: Welcome home\nFrom: The Sysop\nDate: 12/31/91 09:00\n\n"
    "Hello, caller!\nColour ╔═╗\n\n"
    "Sub: Main Board\nTitle: Meeting\nFrom: Marge Inlet\nDate: soon\n\n"
    "From the library:\n>From here\n\n"
    "Sub: Café\nTitle: Menu\nFrom: Jörg\nDate: 01/03/92 07:05:09\n\nSoup\n\n";

const char kMbox[] =
    "From the.sysop@kelp.invalid Tue Dec 31 09:00:00 1991\n"
    "From: The Sysop <the.sysop@kelp.invalid>\n"
    "Subject: Welcome home\n"
    "Date: Tue, 31 Dec 1991 09:00:00 -0000\n"
    "X-Original-Date: 12/31/91 09:00\n"
    "X-Sub: Main Board\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=utf-8\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "Hello, caller!\nColour ╔═╗\n\n"
    "From marge.inlet@kelp.invalid Wed Jan  1 12:00:00 1992\n"
    "From: Marge Inlet <marge.inlet@kelp.invalid>\n"
    "Subject: Meeting\n"
    "Date: Wed, 01 Jan 1992 12:00:00 -0000\n"
    "X-Original-Date: soon\n"
    "X-Sub: Main Board\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=utf-8\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    ">From the library:\n>>From here\n\n"
    "From jorg@kelp.invalid Fri Jan  3 07:05:09 1992\n"
    "From: =?utf-8?B?SsO2cmc=?= <jorg@kelp.invalid>\n"
    "Subject: Menu\n"
    "Date: Fri, 03 Jan 1992 07:05:09 -0000\n"
    "X-Original-Date: 01/03/92 07:05:09\n"
    "X-Sub: =?utf-8?B?Q2Fmw6k=?=\n"
    "MIME-Version: 1.0\n"
    "Content-Type: text/plain; charset=utf-8\n"
    "Content-Transfer-Encoding: 8bit\n"
    "\n"
    "Soup\n\n";

TEST_F(CliToolsTest, TextAndMboxBytesFromAnArchiveAndFromABareMessageFile) {
  const std::string msgs = message_file(kPacket);
  const std::string zip = zip_of(msgs);
  write_file(dir_ / "tidepost.msg", msgs);
  stamp((dir_ / "tidepost.msg").string());
  for (const std::string& packet : {zip, (dir_ / "tidepost.msg").string()}) {
    const ToolRun text = export_as(packet, ExportFormat::text);
    EXPECT_EQ(text.status, 0) << packet << text.err;
    EXPECT_EQ(text.out, kText) << packet;
    EXPECT_EQ(text.err, "");
    const ToolRun mbox = export_as(packet, ExportFormat::mbox);
    EXPECT_EQ(mbox.status, 0) << packet << mbox.err;
    EXPECT_EQ(mbox.out, kMbox) << packet;
  }
  // Nothing left in the temporary directory, nothing put in the current one.
  EXPECT_TRUE(fs::is_empty(tmp_));
  EXPECT_EQ(listing(dir_.path()), (std::vector<std::string>{"MAIL.QZ1", "tidepost.msg", "tmp"}));
}

TEST_F(CliToolsTest, TextInCp437WhenTheLocaleIsNotUtf8MboxStillUtf8) {
  EnvGuard c{"LC_ALL", "C"};
  const std::string zip = zip_of(message_file(kPacket));
  const ToolRun text = export_as(zip, ExportFormat::text);
  EXPECT_NE(text.out.find("Sub: Caf\x82\nTitle: Menu\nFrom: J\x94rg\n"), std::string::npos);
  EXPECT_EQ(export_as(zip, ExportFormat::mbox).out, kMbox);
}

// What Python's mailbox module reads from an mbox file.
std::string python_reads(const fs::path& mbox) {
  constexpr const char* kScript = R"(import email.header, mailbox, sys
def text(v):
    return str(email.header.make_header(email.header.decode_header(v)))
box = mailbox.mbox(sys.argv[1], create=False)
messages = list(box)
print(len(messages))
for m in messages:
    print(text(m['From']), '|', text(m['Subject']), '|', text(m['X-Sub']), '|', m['Date'])
    print(repr(m.get_payload(decode=True).decode('utf-8')))
)";
  return run_python(mbox.parent_path() / "read.py", kScript, {mbox.string()});
}

TEST_F(CliToolsTest, PythonsMailboxReadsTheExportToAFile) {
  if (!python_has("mailbox")) GTEST_SKIP() << "python3 is not here";
  const fs::path mbox = dir_ / "out.mbox";
  write_file(mbox, "old contents, replaced\n");
  const ToolRun r = export_as(zip_of(message_file(kPacket)), ExportFormat::mbox, mbox.string());
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "") << "nothing on standard output";
  EXPECT_EQ(read_file(mbox), kMbox);
  EXPECT_EQ(python_reads(mbox),
            "3\n"
            "The Sysop <the.sysop@kelp.invalid> | Welcome home | Main Board | "
            "Tue, 31 Dec 1991 09:00:00 -0000\n"
            "'Hello, caller!\\nColour ╔═╗\\n'\n"
            "Marge Inlet <marge.inlet@kelp.invalid> | Meeting | Main Board | "
            "Wed, 01 Jan 1992 12:00:00 -0000\n"
            "'>From the library:\\n>>From here\\n'\n"
            "Jörg <jorg@kelp.invalid> | Menu | Café | Fri, 03 Jan 1992 07:05:09 -0000\n"
            "'Soup\\n'\n");
}

TEST_F(CliToolsTest, ListOfSubsAsTheSubListShowsThem) {
  const char kSubs[] =
      "sub Chat\ntitle: a\nfrom: x\ndate: d\nend\ntitle: b\nfrom: x\ndate: d\nend\n"
      "sub Chat II\ntitle: c\nfrom: x\ndate: d\nend\n"
      "sub Chat\ntitle: d\nfrom: x\ndate: d\nend\n"  // a prefix of the last: the same entry
      "sub Caf\\x82\ntitle: e\nfrom: x\ndate: d\nend\n";
  const ToolRun r = list(zip_of(message_file(kSubs)));
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "      2  Chat\n      2  Chat II\n      1  Café\n");
  EXPECT_EQ(list((dir_ / "nothing.msg").string()).status, 1);
  write_file(dir_ / "empty.msg", "");
  const ToolRun empty = list((dir_ / "empty.msg").string());
  EXPECT_EQ(empty.status, 0);
  EXPECT_EQ(empty.out, "");
}

TEST_F(CliToolsTest, ATornMessageFileGivesWhatCanBeReadAndNamesTheRest) {
  const std::string msgs = message_file(kPacket);
  const std::vector<packet::Message> parsed = packet::parse_description(kPacket);
  // The second message's header starts where the first body ends.
  const std::size_t second = 172 + packet::body_of(parsed[0]).size();
  const std::size_t second_body = packet::body_of(parsed[1]).size();
  struct Case {
    const char* what;
    std::size_t keep;
    std::size_t messages;  // in the text export
    std::string error;
  } cases[] = {
      {"inside a header", second + 100, 1,
       "ends inside the header of message 2 at byte " + std::to_string(second)},
      {"inside a body", second + 172 + 20, 2,
       "ends inside message 2 (Main Board 2/2): 20 of " + std::to_string(second_body) +
           " bytes of its text"},
  };
  ASSERT_EQ(msgs.substr(second + 172, 12), "Marge Inlet\r");
  for (const Case& c : cases) {
    for (const char* name : {"torn.msg", "TORN.QZ1"}) {
      const std::string packet =
          name[0] == 't' ? (write_file(dir_ / name, msgs.substr(0, c.keep)), (dir_ / name).string())
                         : zip_of(msgs.substr(0, c.keep), name);
      const ToolRun r = export_as(packet, ExportFormat::text);
      EXPECT_EQ(r.status, 1) << c.what;
      EXPECT_EQ(r.err, "quillpak: " + packet + ": tidepost.msg " + c.error + "\n") << c.what;
      std::size_t subs = 0;
      for (std::size_t at = r.out.find("Sub: "); at != std::string::npos; at = r.out.find("Sub: ", at + 1)) ++subs;
      EXPECT_EQ(subs, c.messages) << c.what;
      EXPECT_TRUE(r.out.starts_with(std::string(kText).substr(0, 80))) << c.what;
      EXPECT_EQ(list(packet).status, 1) << c.what;
    }
  }
}

TEST_F(CliToolsTest, DamagedEntriesAreNamed) {
  const std::string msgs = message_file(kPacket);
  const std::string bulletin(300, 'b');
  // A stored ZIP with a byte of a member's data changed: its check fails.
  auto damaged = [&](const std::string& member_data) {
    std::string zip = raw_zip({{"tidepost.msg", msgs}, {"bulletin.txt", bulletin}});
    zip[zip.find(member_data) + 5] ^= 0x55;
    const std::string path = (dir_ / "BAD.QZ1").string();
    write_file(path, zip);
    stamp(path);
    return path;
  };
  const std::string bad_bulletin = damaged(bulletin);
  ToolRun r = export_as(bad_bulletin, ExportFormat::text);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, kText) << "every message";
  EXPECT_EQ(r.err, "quillpak: " + bad_bulletin + ": entry not read: bulletin.txt (damaged)\n");

  const std::string bad_messages = damaged(msgs);
  r = export_as(bad_messages, ExportFormat::text);
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "quillpak: " + bad_messages + ": tidepost.msg failed its check, " +
                       std::to_string(msgs.size()) + " bytes kept\n");
  EXPECT_EQ(r.out.size(), std::string(kText).size()) << "the text as it was read";
  EXPECT_TRUE(fs::is_empty(tmp_));
}

TEST_F(CliToolsTest, WhatIsNoPacket) {
  write_file(dir_ / "junk.qz1", "this is not an archive at all");
  fs::create_directory(dir_ / "adir.qz1");
  const std::string no_messages = (dir_ / "OTHER.QZ1").string();
  ASSERT_TRUE(packet::write_zip(no_messages, {{"bulletin.txt", "news"}}));
  struct Case {
    std::string packet;
    std::string error;
  } cases[] = {
      {(dir_ / "junk.qz1").string(), "cannot extract: "},
      {(dir_ / "adir.qz1").string(), "is a directory"},
      {(dir_ / "gone.qz1").string(), "No such file or directory"},
      {no_messages, "packet holds no tidepost.msg"},
  };
  for (const Case& c : cases) {
    const ToolRun r = export_as(c.packet, ExportFormat::mbox);
    EXPECT_EQ(r.status, 1) << c.packet;
    EXPECT_EQ(r.out, "");
    EXPECT_TRUE(r.err.starts_with("quillpak: " + c.packet + ": " + c.error)) << r.err;
  }
  EXPECT_TRUE(fs::is_empty(tmp_));
}

TEST_F(CliToolsTest, AHostileEntryIsSkippedOutsideTheCurrentDirectory) {
  const std::string msgs = message_file(kPacket);
  const fs::path path = dir_ / "HOSTILE.QZ1";
  ASSERT_TRUE(write_archive(path, Format::zip,
                            {{"tidepost.msg", msgs}, {"../escaped.txt", "x"}, {"MAIL.rsp", "x"}}));
  const ToolRun r = export_as(path.string(), ExportFormat::text);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, kText);
  EXPECT_NE(r.err.find("entry skipped: ../escaped.txt"), std::string::npos) << r.err;
  EXPECT_NE(r.err.find("entry skipped: MAIL.rsp"), std::string::npos) << r.err;
  EXPECT_FALSE(fs::exists(dir_ / "escaped.txt"));
  EXPECT_FALSE(fs::exists(tmp_.parent_path() / "escaped.txt"));
  EXPECT_TRUE(fs::is_empty(tmp_));
}

TEST_F(CliToolsTest, TheOutputFileIsNeverThePacket) {
  const std::string msgs = message_file(kPacket);
  const std::string zip = zip_of(msgs);
  const std::string zip_bytes = read_file(zip);
  write_file(dir_ / "tidepost.msg", msgs);
  fs::create_symlink(zip, dir_ / "link.mbox");
  struct Case {
    std::string packet, output, error;
  } cases[] = {
      {zip, zip, "is the packet itself"},
      {zip, (dir_ / "link.mbox").string(), "is the packet itself"},
      {(dir_ / "tidepost.msg").string(), (dir_ / "tidepost.msg").string(), "is the packet itself"},
      {zip, (dir_ / "no" / "such.mbox").string(), "No such file or directory"},
  };
  for (const Case& c : cases) {
    const ToolRun r = export_as(c.packet, ExportFormat::mbox, c.output);
    EXPECT_EQ(r.status, 1) << c.output;
    EXPECT_EQ(r.err, "quillpak: " + c.output + ": " + c.error + "\n");
  }
  EXPECT_EQ(read_file(zip), zip_bytes);
  EXPECT_EQ(read_file(dir_ / "tidepost.msg"), msgs);
}

TEST_F(CliToolsTest, AFullDiskIsAnError) {
  const ToolRun r = export_as(zip_of(message_file(kPacket)), ExportFormat::text, "/dev/full");
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.err, "quillpak: /dev/full: No space left on device\n");
}

}  // namespace
