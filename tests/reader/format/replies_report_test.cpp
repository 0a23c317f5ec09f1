// The replies of a response file as text: the fields of each, a damaged
// file's readable part and its status, files that cannot be read.
#include "reader/format/replies_report.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "support/env_guard.hpp"
#include "support/files.hpp"
#include "support/format_fixture.hpp"
#include "support/scratch_dir.hpp"

namespace fs = std::filesystem;
using testing_format::span_of;

namespace {

std::string record(const char* title, const char* sub, const char* replied, const char* sender) {
  reply_record r{};
  std::strcpy(r.title, title);
  std::strcpy(r.sub_name, sub);
  std::strcpy(r.tag, kReplyTag);
  std::strcpy(r.replied_title, replied);
  std::strcpy(r.replied_sender, sender);
  const auto b = encode_reply(r);
  return {b.begin(), b.end()};
}

const std::string kTwo = record("Re: Hi\r", "Main Board", "Hi", "The Sysop") + "Hello\r\n\x1a" +
                         record("\r", "Art \x82", "Pic\x1b[5m", "Pixel") + "x\x1a";

const char kTwoDescribed[] =
    "reply 1\n"
    "  title:      Re: Hi\n"
    "  sub:        Main Board\n"
    "  replied to: Hi\n"
    "  sender:     The Sysop\n"
    "  text:       7 bytes\n"
    "reply 2\n"
    "  title:      \n"
    "  sub:        Art \x82\n"
    "  replied to: Pic^[[5m\n"
    "  sender:     Pixel\n"
    "  text:       1 byte\n";

TEST(DescribeReplies, EveryRecordItsFields) {
  EXPECT_EQ(describe_replies(split_response(span_of(kTwo))), kTwoDescribed);
  // For a UTF-8 terminal the CP437 bytes are their characters.
  const std::string utf8 = describe_replies(split_response(span_of(kTwo)), true);
  EXPECT_NE(utf8.find("  sub:        Art é\n"), std::string::npos) << utf8;
  EXPECT_EQ(describe_replies(split_response(span_of(""))), "");
}

TEST(DescribeReplies, ADamagedFileSaysWhatIsNotAReply) {
  const std::string torn = kTwo + record("three", "s", "t", "u").substr(0, 40);
  EXPECT_EQ(describe_replies(split_response(span_of(torn))),
            std::string(kTwoDescribed) + "damaged: 40 bytes at offset " +
                std::to_string(kTwo.size()) + " are not a reply\n");
  const std::string cut = kTwo + record("three", "s", "t", "u") + "no end";
  const std::string got = describe_replies(split_response(span_of(cut)));
  EXPECT_NE(got.find("reply 3\n"), std::string::npos);
  EXPECT_NE(got.find("  text:       6 bytes\ndamaged: reply 3 is cut short (no end byte 0x1A)\n"),
            std::string::npos)
      << got;
}

class ReportReplies : public ::testing::Test {
 protected:
  std::string path(const char* name) const { return (dir_ / name).string(); }
  const testing_pc::ScratchDir dir_{"qp-report"};
  testing_pc::EnvGuard locale_{"LC_ALL", "C"};
};

TEST_F(ReportReplies, StatusAndStreams) {
  testing_pc::write_file(path("MAIL.rsp"), kTwo);
  testing_pc::write_file(path("TORN.rsp"), kTwo + "junk");
  testing_pc::write_file(path("OTHER.rsp"), "not a response file");
  testing_pc::write_file(path("EMPTY.rsp"), "");
  fs::create_symlink(path("MAIL.rsp"), path("LINK.rsp"));
  ASSERT_EQ(::mkfifo(path("FIFO.rsp").c_str(), 0600), 0);
  const struct {
    const char* name;
    int status;
    bool described;  // out holds the two replies
    const char* err;
  } cases[] = {
      {"MAIL.rsp", 0, true, ""},
      {"LINK.rsp", 0, true, ""},  // a link the user names is followed
      {"EMPTY.rsp", 0, false, ""},
      {"TORN.rsp", 1, true, ""},
      {"OTHER.rsp", 1, false, ""},
      {"FIFO.rsp", 1, false, "FIFO.rsp is not a file"},  // and no wait
      {"NONE.rsp", 1, false, "No such file or directory"},
  };
  for (const auto& c : cases) {
    const RepliesReport r = report_replies(path(c.name));
    EXPECT_EQ(r.status, c.status) << c.name;
    EXPECT_EQ(r.out.starts_with(kTwoDescribed), c.described) << c.name << ": " << r.out;
    EXPECT_EQ(r.err, *c.err ? path(c.name) + ": " + c.err + "\n" : "") << c.name;
  }
  EXPECT_EQ(report_replies(path("OTHER.rsp")).out,
            "damaged: 19 bytes at offset 0 are not a reply\n");
}

}  // namespace
