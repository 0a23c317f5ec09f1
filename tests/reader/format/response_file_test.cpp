// The response file: appended replies, and the file split back into them.
#include "reader/format/response_file.hpp"

#include <gtest/gtest.h>

#include <sys/stat.h>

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
    EXPECT_EQ(text_of(response_bytes(got)), c.file) << c.what << ": every byte is accounted for";
  }
}

TEST(SplitResponse, WholeOnlyWhenRepliesAlone) {
  const struct {
    const char* what;
    std::string file;
    bool whole;
  } cases[] = {
      {"no file", "", true},
      {"replies", record("one") + "A\x1a" + record("two") + "B\x1a", true},
      {"an empty text", record("one") + "\x1a", true},
      {"a torn record", record("one") + "A\x1a" + record("two").substr(0, 200), false},
      {"bytes after the last reply", record("one") + "A\x1ajunk", false},
      {"a last text cut short", record("one") + "A\x1a" + record("two") + "B", false},
      {"a record without its text", record("one"), false},
      {"not ours", "hello\r\n", false},
  };
  for (const auto& c : cases) EXPECT_EQ(is_whole(split_response(span_of(c.file))), c.whole) << c.what;
}

// A record another program wrote: bytes after a field's NUL, which
// decoding drops. Every record but the changed one must stay as it was.
std::string odd_record(const char* title) {
  std::string r = record(title);
  r[60] = 'x';
  r[300] = '\x7f';
  return r;
}

TEST(SplitResponse, ChangesLeaveEveryOtherByte) {
  const std::string one = odd_record("one") + "First\r\n\x1a";
  const std::string two = record("two") + "Second\x1a";
  const std::string three = odd_record("three") + "Third\x1a";
  const ResponseContents all = split_response(span_of(one + two + three));
  ASSERT_EQ(all.replies.size(), 3u);

  EXPECT_EQ(text_of(response_bytes(without_reply(all, 0))), two + three);
  EXPECT_EQ(text_of(response_bytes(without_reply(all, 1))), one + three);
  EXPECT_EQ(text_of(response_bytes(without_reply(all, 2))), one + two);
  EXPECT_EQ(text_of(response_bytes(without_reply(all, 3))), one + two + three) << "no such reply";

  const std::string new_text = "New\r\n\x1a";
  const ResponseContents changed =
      with_reply_text(all, 2, std::vector<std::uint8_t>(new_text.begin(), new_text.end()));
  EXPECT_EQ(text_of(response_bytes(changed)), one + two + odd_record("three") + new_text)
      << "the changed reply keeps its record as it was";
  const ResponseContents left = without_reply(all, 0);
  EXPECT_EQ(left.replies[0].offset, 0);
  EXPECT_EQ(left.replies[1].offset, static_cast<std::int64_t>(two.size()));
  EXPECT_EQ(left.rest_offset, static_cast<std::int64_t>(two.size() + three.size()));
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

TEST_F(ResponseFileTest, LinksAndFifosAreNeverWrittenOrWaitedOn) {
  const std::string target = (dir_ / "passwd").string();
  testing_pc::write_file(target, "root:x:0:0\n");
  fs::create_symlink(target, dir_ / "LINK.rsp");
  ASSERT_EQ(::mkfifo((dir_ / "FIFO.rsp").c_str(), 0600), 0);

  EXPECT_EQ(append_reply((dir_ / "LINK.rsp").string(), record_titled("x"), span_of("t\x1a")),
            "LINK.rsp is a link");
  EXPECT_EQ(append_reply((dir_ / "FIFO.rsp").string(), record_titled("x"), span_of("t\x1a")),
            "FIFO.rsp is not a file");
  EXPECT_EQ(testing_pc::read_file(target), "root:x:0:0\n");

  std::string error;
  EXPECT_FALSE(read_response_file((dir_ / "LINK.rsp").string(), error));
  EXPECT_EQ(error, "LINK.rsp is a link");
  EXPECT_FALSE(read_response_file((dir_ / "FIFO.rsp").string(), error));
  EXPECT_EQ(error, "FIFO.rsp is not a file");
  // A file the user names may be a link of theirs: read through it.
  const auto followed = read_response_file((dir_ / "LINK.rsp").string(), error, RspLinks::Follow);
  ASSERT_TRUE(followed) << error;
  EXPECT_EQ(text_of(followed->rest), "root:x:0:0\n");
}

TEST_F(ResponseFileTest, ARewriteIsWholeAndKeepsTheMode) {
  const std::string rsp = (dir_ / "MAIL.rsp").string();
  const std::string one = record("one") + "A\x1a", two = record("two") + "B\x1a";
  testing_pc::write_file(rsp, one + two);
  ASSERT_EQ(::chmod(rsp.c_str(), 0640), 0);
  const ResponseContents before = *read_response_file(rsp);

  EXPECT_EQ(rewrite_response_file(rsp, before, without_reply(before, 0)), "");
  EXPECT_EQ(testing_pc::read_file(rsp), two);
  struct stat st {};
  ASSERT_EQ(::stat(rsp.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
  EXPECT_EQ(testing_pc::listing(dir_.path()), std::vector<std::string>{"MAIL.rsp"})
      << "no temporary file is left";

  // The last reply gone: no response file.
  const ResponseContents last = *read_response_file(rsp);
  EXPECT_EQ(rewrite_response_file(rsp, last, without_reply(last, 0)), "");
  EXPECT_FALSE(fs::exists(rsp));
}

TEST_F(ResponseFileTest, ARewriteIsRefusedUnlessTheFileIsAsRead) {
  const std::string rsp = (dir_ / "MAIL.rsp").string();
  const std::string one = record("one") + "A\x1a", two = record("two") + "B\x1a";

  const std::string torn = one + two + record("three").substr(0, 50);
  testing_pc::write_file(rsp, torn);
  const ResponseContents damaged = *read_response_file(rsp);
  EXPECT_EQ(rewrite_response_file(rsp, damaged, without_reply(damaged, 0)),
            "it is not replies alone");
  EXPECT_EQ(testing_pc::read_file(rsp), torn);

  testing_pc::write_file(rsp, one);
  const ResponseContents read = *read_response_file(rsp);
  testing_pc::write_file(rsp, one + two);  // another reply came meanwhile
  EXPECT_EQ(rewrite_response_file(rsp, read, without_reply(read, 0)), "it changed meanwhile");
  EXPECT_EQ(testing_pc::read_file(rsp), one + two);

  // A link put in its place is not written through.
  const std::string target = (dir_ / "other").string();
  testing_pc::write_file(target, one);
  fs::remove(rsp);
  fs::create_symlink(target, rsp);
  EXPECT_EQ(rewrite_response_file(rsp, read, without_reply(read, 0)), "MAIL.rsp is a link");
  EXPECT_EQ(testing_pc::read_file(target), one);
  EXPECT_TRUE(fs::is_symlink(rsp));
}

}  // namespace
