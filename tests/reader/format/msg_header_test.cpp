// The message file's header record: fields at their offsets, little-endian.
#include "reader/format/msg_header.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>

namespace {

TEST(MsgHeader, FieldsAtTheirOffsets) {
  std::array<std::uint8_t, kHeaderBytes> b{};
  for (int i = 0; i < 81; ++i) b[static_cast<std::size_t>(i)] = 'T';       // no NUL in the title
  for (int i = 81; i < 164; ++i) b[static_cast<std::size_t>(i)] = 'S';     // nor in the sub name
  const std::uint8_t numbers[] = {0x04, 0x03, 0x02, 0x01, 0x34, 0x12, 0x00, 0x80};
  std::copy(std::begin(numbers), std::end(numbers), b.begin() + 164);
  const msg_header h = decode_header(b);
  EXPECT_EQ(std::string(h.title), std::string(81, 'T')) << "a whole field, then a NUL";
  EXPECT_EQ(std::string(h.sub_name), std::string(83, 'S'));
  EXPECT_EQ(h.body_length, 0x01020304u);
  EXPECT_EQ(h.msg_number, 0x1234);
  EXPECT_EQ(h.msg_count, 0x8000);
  EXPECT_EQ(encode_header(h), b) << "encoded as it was decoded";
}

TEST(MsgHeader, TextsEndAtTheirNul) {
  msg_header h{};
  std::strcpy(h.title, "Hi");
  std::strcpy(h.sub_name, "Main");
  h.body_length = 5;
  const auto b = encode_header(h);
  EXPECT_EQ(std::string(b.begin(), b.begin() + 3), std::string("Hi\0", 3));
  EXPECT_EQ(std::string(b.begin() + 81, b.begin() + 86), std::string("Main\0", 5));
  EXPECT_EQ(std::count(b.begin(), b.end(), 0), kHeaderBytes - 2 - 4 - 1) << "the rest is zero";
  const msg_header back = decode_header(b);
  EXPECT_STREQ(back.title, "Hi");
  EXPECT_STREQ(back.sub_name, "Main");
  EXPECT_EQ(back.body_length, 5u);
}

}  // namespace
