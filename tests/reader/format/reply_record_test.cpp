// The reply record: its fields at their offsets, and back.
#include "reader/format/reply_record.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

reply_record sample() {
  reply_record r{};
  std::strcpy(r.title, "Re: x\r");
  std::strcpy(r.sub_name, "Main Board");
  std::strcpy(r.tag, kReplyTag);
  std::strcpy(r.replied_title, "x");
  std::strcpy(r.replied_sender, "The Sysop");
  return r;
}

TEST(ReplyRecord, FieldsAtTheirOffsets) {
  const auto b = encode_reply(sample());
  const std::string s(reinterpret_cast<const char*>(b.data()), b.size());
  ASSERT_EQ(s.size(), 337u);
  // Every text ends in NUL and the rest of its field is zero.
  std::string expected(337, '\0');
  expected.replace(0, 6, "Re: x\r");
  expected.replace(81, 10, "Main Board");
  expected.replace(166, 8, "quillpak");
  expected.replace(175, 1, "x");
  expected.replace(256, 9, "The Sysop");
  EXPECT_EQ(s, expected);
}

TEST(ReplyRecord, TextsAreCutToLeaveTheirNul) {
  reply_record r = sample();
  std::memset(r.title, 'T', sizeof r.title);  // no NUL at all
  const auto b = encode_reply(r);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(b.data()), 81), std::string(80, 'T') + '\0');
  const reply_record back = decode_reply(b);
  EXPECT_EQ(std::string(back.title), std::string(80, 'T'));
}

TEST(ReplyRecord, DecodedAsEncoded) {
  const reply_record back = decode_reply(encode_reply(sample()));
  EXPECT_STREQ(back.title, "Re: x\r");
  EXPECT_STREQ(back.sub_name, "Main Board");
  EXPECT_STREQ(back.tag, "quillpak");
  EXPECT_STREQ(back.replied_title, "x");
  EXPECT_STREQ(back.replied_sender, "The Sysop");

  // A field without a NUL loses its last byte; the next field is not read.
  auto b = encode_reply(sample());
  std::memset(b.data() + 81, 'S', 85);
  EXPECT_EQ(std::string(decode_reply(b).sub_name), std::string(84, 'S'));
  EXPECT_STREQ(decode_reply(b).tag, "quillpak");
}

TEST(ReplyRecord, KnownByItsTag) {
  struct Case {
    const char* what;
    const char* tag;  // 9 bytes go into the field
    bool known;
  } cases[] = {
      {"this program's tag", "quillpak\0", true},
      {"another tag", "otherpak\0", false},
      {"the tag without its NUL", "quillpakX", false},
      {"an empty tag", "\0\0\0\0\0\0\0\0\0", false},
  };
  for (const Case& c : cases) {
    auto b = encode_reply(sample());
    std::memcpy(b.data() + 166, c.tag, 9);
    EXPECT_EQ(is_reply_record(b), c.known) << c.what;
  }
}

}  // namespace
