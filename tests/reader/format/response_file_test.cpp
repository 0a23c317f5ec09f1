// The response file: appended replies, and the file split back into them.
#include "reader/format/response_file.hpp"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/format_fixture.hpp"
#include "support/scratch_dir.hpp"

namespace fs = std::filesystem;

namespace {

using testing_format::span_of;

std::string text_of(const std::vector<std::uint8_t>& v) { return {v.begin(), v.end()}; }

reply_record record_titled(const char* title) {
  reply_record r{};
  std::strcpy(r.title, title);
  std::strcpy(r.sub_name, "Main Board");
  std::strcpy(r.tag, kReplyTag);
  std::strcpy(r.replied_title, "Original");
  std::strcpy(r.replied_sender, "The Sysop");
  return r;
}

std::string record(const char* title) {
  const auto b = encode_reply(record_titled(title));
  return {b.begin(), b.end()};
}

struct Expected {
  std::int64_t offset;
  const char* title;
  std::string text;
};

struct SplitCase {
  const char* what;
  std::string file;
  std::vector<Expected> replies;
  std::string rest;
};

TEST(SplitResponse, RecordsTextsAndWhatIsLeft) {
  const std::string torn = record("two").substr(0, 100);
  const std::int64_t r = 337;
  const SplitCase cases[] = {
      {"empty file", "", {}, ""},
      {"one record", record("one") + "Hello\r\n\x1a", {{0, "one", "Hello\r\n\x1a"}}, ""},
      {"two records",
       record("one") + "A\x1a" + record("two") + "BB\x1a",
       {{0, "one", "A\x1a"}, {r + 2, "two", "BB\x1a"}},
       ""},
      {"a 0x1A inside a text", record("one") + "x\x1ay\x1a", {{0, "one", "x\x1ay\x1a"}}, ""},
      {"a torn record", record("one") + "A\x1a" + torn, {{0, "one", "A\x1a"}}, torn},
      {"trailing garbage",
       record("one") + "A\x1a" + record("two") + "B\x1agarbage",
       {{0, "one", "A\x1a"}, {r + 2, "two", "B\x1a"}},
       "garbage"},
      {"no record at all", "not a response file\x1a", {}, "not a response file\x1a"},
      {"a text cut short", record("one") + "Hel", {{0, "one", "Hel"}}, ""},
      {"a record without its text", record("one"), {{0, "one", ""}}, ""},
  };
  for (const SplitCase& c : cases) {
    const ResponseContents got = split_response(span_of(c.file));
    ASSERT_EQ(got.replies.size(), c.replies.size()) << c.what;
    for (std::size_t i = 0; i < c.replies.size(); ++i) {
      const ResponseReply& reply = got.replies[i];
      EXPECT_EQ(reply.offset, c.replies[i].offset) << c.what << " " << i;
      EXPECT_STREQ(reply.record.title, c.replies[i].title) << c.what << " " << i;
      EXPECT_STREQ(reply.record.sub_name, "Main Board") << c.what << " " << i;
      EXPECT_EQ(text_of(reply.text), c.replies[i].text) << c.what << " " << i;
    }
    EXPECT_EQ(text_of(got.rest), c.rest) << c.what;
    EXPECT_EQ(got.rest_offset, static_cast<std::int64_t>(c.file.size() - c.rest.size())) << c.what;
  }
}

class ResponseFileTest : public ::testing::Test {
 protected:
  const testing_pc::ScratchDir dir_{"quillpak-rsp"};
};

TEST_F(ResponseFileTest, AppendedRepliesReadBack) {
  const std::string rsp = (dir_ / "MAIL.rsp").string();
  EXPECT_EQ(append_reply(rsp, record_titled("one\r"), span_of("First\r\n\x1a")), "");
  EXPECT_EQ(append_reply(rsp, record_titled("two\r"), span_of("Second\x1a")), "");
  EXPECT_EQ(testing_pc::read_file(rsp), record("one\r") + "First\r\n\x1a" + record("two\r") +
                                            "Second\x1a");
  const std::optional<ResponseContents> got = read_response_file(rsp);
  ASSERT_TRUE(got);
  ASSERT_EQ(got->replies.size(), 2u);
  EXPECT_STREQ(got->replies[0].record.title, "one\r");
  EXPECT_EQ(text_of(got->replies[0].text), "First\r\n\x1a");
  EXPECT_STREQ(got->replies[1].record.title, "two\r");
  EXPECT_STREQ(got->replies[1].record.replied_sender, "The Sysop");
  EXPECT_EQ(text_of(got->replies[1].text), "Second\x1a");
  EXPECT_TRUE(got->rest.empty());
}

TEST_F(ResponseFileTest, MissingAndUnreadableFiles) {
  const std::optional<ResponseContents> none = read_response_file((dir_ / "NONE.rsp").string());
  ASSERT_TRUE(none) << "no file yet: no replies";
  EXPECT_TRUE(none->replies.empty());
  EXPECT_TRUE(none->rest.empty());

  fs::create_directory(dir_ / "DIR.rsp");
  errno = 0;
  EXPECT_FALSE(read_response_file((dir_ / "DIR.rsp").string()));
  EXPECT_EQ(errno, EISDIR);
}

}  // namespace
