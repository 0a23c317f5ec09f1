// The command line: what each argument list asks for, and the statuses and
// texts of the requests that need no screen.
#include "reader/command_line.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "reader/format/charset.hpp"
#include "reader/format/replies_report.hpp"
#include "reader/format/response_file.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"
#include "tools/packet/packet_builder.hpp"

using namespace testing_pc;
using Action = CommandLine::Action;

namespace {

CommandLine parse(std::vector<std::string_view> args) { return parse_command_line(args); }

TEST(CommandLine, WhatEachArgumentListAsks) {
  struct Case {
    std::vector<std::string_view> args;
    Action action;
    bool plain = false;
    std::string packet = {};
    ExportFormat format = ExportFormat::mbox;
    std::string output = {};
  } cases[] = {
      {{}, Action::reader},
      {{"/A"}, Action::reader, true},
      {{"/a"}, Action::reader, true},
      {{"/X", "/A"}, Action::reader},  // /A counts only first
      {{"/AB"}, Action::reader},
      {{"/A", "MAIL.QZ1"}, Action::reader, true, "MAIL.QZ1"},
      {{"MAIL.QZ1"}, Action::reader, false, "MAIL.QZ1"},
      {{"MAIL.QZ1", "/A"}, Action::reader, false, "MAIL.QZ1"},
      {{"/home/u/MAIL.QZ1"}, Action::reader, false, "/home/u/MAIL.QZ1"},  // a path, no switch
      {{"--", "-odd.qz1"}, Action::reader, false, "-odd.qz1"},
      {{"-h"}, Action::usage},
      {{"--help"}, Action::usage},
      {{"/?"}, Action::usage},
      {{"MAIL.QZ1", "--help", "--bogus"}, Action::usage},  // in order: help first
      {{"-V"}, Action::version},
      {{"--version"}, Action::version},
      {{"--export=mbox", "P"}, Action::export_packet, false, "P", ExportFormat::mbox},
      {{"--export=text", "P"}, Action::export_packet, false, "P", ExportFormat::text},
      {{"--export", "text", "P"}, Action::export_packet, false, "P", ExportFormat::text},
      {{"P", "--export=mbox", "-o", "out.mbox"}, Action::export_packet, false, "P",
       ExportFormat::mbox, "out.mbox"},
      {{"--export=mbox", "-oout.mbox", "P"}, Action::export_packet, false, "P", ExportFormat::mbox,
       "out.mbox"},
      {{"--export=mbox", "--output=o", "P"}, Action::export_packet, false, "P", ExportFormat::mbox,
       "o"},
      {{"--list", "P"}, Action::list, false, "P"},
      {{"/A", "--list", "P"}, Action::list, true, "P"},
      {{"--replies", "MAIL.rsp"}, Action::replies, false, "MAIL.rsp"},
  };
  for (const Case& c : cases) {
    const CommandLine got = parse(c.args);
    const std::string what = testing::PrintToString(c.args);
    EXPECT_EQ(got.action, c.action) << what << " " << got.error;
    EXPECT_EQ(got.plain, c.plain) << what;
    EXPECT_EQ(got.packet, c.packet) << what;
    EXPECT_EQ(got.format, c.format) << what;
    EXPECT_EQ(got.output, c.output) << what;
  }
}

TEST(CommandLine, UsageErrors) {
  struct Case {
    std::vector<std::string_view> args;
    std::string error;
  } cases[] = {
      {{"-A"}, "unknown option '-A'"},
      {{"-"}, "unknown option '-'"},
      {{"--bogus", "--help"}, "unknown option '--bogus'"},
      {{"-x", "MAIL.QZ1"}, "unknown option '-x'"},
      {{"--helpful"}, "unknown option '--helpful'"},
      {{"--outputs=x"}, "unknown option '--outputs=x'"},
      {{"--export=pdf", "P"}, "--export takes mbox or text, not 'pdf'"},
      {{"--export"}, "--export takes mbox or text, not ''"},
      {{"--export=mbox"}, "--export and --list need a PACKET"},
      {{"--list"}, "--export and --list need a PACKET"},
      {{"--list", "--export=mbox", "P"}, "one of --export, --list and --replies at a time"},
      {{"--replies", "--list", "P"}, "one of --export, --list and --replies at a time"},
      {{"--replies"}, "--replies needs an RSP"},
      {{"--replies", "A.rsp", "B.rsp"}, "one RSP at a time"},
      {{"--export=mbox", "-o"}, "-o needs a file name"},
      {{"--list", "-o", "x", "P"}, "-o is for --export"},
      {{"-o", "x", "P"}, "-o is for --export"},
      {{"A.QZ1", "B.QZ1"}, "one PACKET at a time"},
  };
  for (const Case& c : cases) {
    const CommandLine got = parse(c.args);
    EXPECT_EQ(got.action, Action::error) << testing::PrintToString(c.args);
    EXPECT_EQ(got.error, c.error) << testing::PrintToString(c.args);
  }
}

// info_request with the arguments: its status and what it printed.
struct Answer {
  std::optional<int> status;
  std::string out, err;
};

Answer ask(std::vector<std::string> args) {
  args.insert(args.begin(), "quillpak");
  std::vector<char*> argv;
  for (std::string& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  testing::internal::CaptureStdout();
  testing::internal::CaptureStderr();
  Answer a;
  a.status = info_request(static_cast<int>(args.size()), argv.data());
  a.out = testing::internal::GetCapturedStdout();
  a.err = testing::internal::GetCapturedStderr();
  return a;
}

TEST(CommandLine, RequestsWithoutAScreen) {
  for (const char* help : {"-h", "--help", "/?"}) {
    const Answer a = ask({help});
    EXPECT_EQ(a.status, 0) << help;
    EXPECT_EQ(a.out, kUsage) << help;
    EXPECT_EQ(a.err, "");
  }
  for (const char* version : {"-V", "--version"}) {
    const Answer a = ask({version});
    EXPECT_EQ(a.status, 0);
    EXPECT_EQ(a.out, "quillpak 3.0\n");
  }
  const Answer bad = ask({"-x"});
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "");
  EXPECT_EQ(bad.err, std::string("quillpak: unknown option '-x'\n") + kUsage);

  EXPECT_EQ(ask({}).status, std::nullopt) << "the reader runs";
  EXPECT_EQ(ask({"/A"}).status, std::nullopt);
  EXPECT_EQ(ask({"/Q"}).status, std::nullopt) << "a DOS switch is ignored";
}

TEST(CommandLine, APacketToReadMustBeThere) {
  ScratchDir dir;
  const std::string packet = (dir / "MAIL.QZ1").string();
  ASSERT_TRUE(packet::write_zip(packet, {{"tidepost.msg", ""}}));
  EXPECT_EQ(ask({packet}).status, std::nullopt);
  const Answer gone = ask({(dir / "GONE.QZ1").string()});
  EXPECT_EQ(gone.status, 1);
  EXPECT_EQ(gone.err, "quillpak: " + (dir / "GONE.QZ1").string() + ": No such file or directory\n");
  const Answer a_dir = ask({dir.path().string()});
  EXPECT_EQ(a_dir.status, 1);
  EXPECT_EQ(a_dir.err, "quillpak: " + dir.path().string() + ": is a directory\n");
}

TEST(CommandLine, TheRepliesOfAResponseFile) {
  ScratchDir dir;
  const std::string rsp = (dir / "MAIL.rsp").string();
  reply_record r{};
  std::strcpy(r.title, "Re: boats");
  std::strcpy(r.sub_name, "Harbour Talk");
  std::strcpy(r.tag, kReplyTag);
  std::strcpy(r.replied_title, "Boats");
  std::strcpy(r.replied_sender, "Old Salt");
  const std::string text = "A fine dinghy.\r\n\x1a";
  ASSERT_EQ(append_reply(rsp, r, {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()}), "");
  const std::string bytes = read_file(rsp);
  const std::string described = describe_replies(split_response(
      {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()}), locale_is_utf8());
  ASSERT_NE(described, "");

  const Answer whole = ask({"--replies", rsp});
  EXPECT_EQ(whole.status, 0);
  EXPECT_EQ(whole.out, described);
  EXPECT_EQ(whole.err, "");

  write_file(dir / "torn.rsp", bytes + bytes.substr(0, 100));  // a second record cut short
  const Answer torn = ask({"--replies", (dir / "torn.rsp").string()});
  EXPECT_EQ(torn.status, 1);
  EXPECT_TRUE(torn.out.starts_with(described)) << torn.out;

  const Answer missing = ask({"--replies", (dir / "GONE.rsp").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out, "");
  EXPECT_EQ(missing.err,
            "quillpak: " + (dir / "GONE.rsp").string() + ": No such file or directory\n");
}

TEST(CommandLine, ToolsAnswerWithTheirStatus) {
  ScratchDir dir;
  const std::string packet = (dir / "MAIL.QZ1").string();
  const std::string msgs =
      packet::message_file(packet::parse_description("sub S\ntitle: t\nfrom: f\ndate: d\nend\n"));
  ASSERT_TRUE(packet::write_zip(packet, {{"tidepost.msg", msgs}}));
  const Answer list = ask({"--list", packet});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_EQ(list.out, "      1  S\n");
  const Answer text = ask({"--export=text", packet});
  EXPECT_EQ(text.status, 0);
  EXPECT_EQ(text.out, "Sub: S\nTitle: t\nFrom: f\nDate: d\n\n\n");
  const Answer out = ask({"--export=text", "-o", (dir / "x.txt").string(), packet});
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.out, "");
  EXPECT_EQ(read_file(dir / "x.txt"), text.out);
  const Answer missing = ask({"--list", (dir / "GONE.QZ1").string()});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("No such file or directory"), std::string::npos);
}

}  // namespace
