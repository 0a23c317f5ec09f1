// The notice box and the texts that name a file or a command in it.
#include "reader/notice.hpp"

#include <gtest/gtest.h>

#include <string>

#include "platform/pc/keyboard.hpp"
#include "support/pc_fixture.hpp"

namespace {

using testing_pc::attrs_are;
using testing_pc::row_text;
using testing_pc::text_at;

TEST(FitMiddle, KeepsBothEnds) {
  struct Case {
    std::string text;
    std::size_t width;
    std::string fitted;
  } cases[] = {
      {"/short", 20, "/short"},
      {"abcdefghij", 10, "abcdefghij"},
      {"abcdefghijk", 10, "abc...hijk"},
      {"abcdefghijk", 3, "abc"},
      {"", 5, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(fit_middle(c.text, c.width), c.fitted) << c.text;
}

TEST(NoticeNaming, TheWholeFitsTheBox) {
  EXPECT_EQ(notice_naming("CANNOT RUN ", "/bin/x", " (why)"), "CANNOT RUN /bin/x (why)");
  const std::string long_name = "/" + std::string(200, 'p') + "/end";
  const std::string t = notice_naming("LEAD ", long_name, " (reason)");
  EXPECT_EQ(t.size(), kNoticeWidth - 2);
  EXPECT_TRUE(t.starts_with("LEAD /ppp")) << t;
  EXPECT_TRUE(t.ends_with("ppp/end (reason)")) << t;
  // A tail too long for the box still leaves some of the name.
  const std::string tail = " (" + std::string(80, 'r') + ")";
  EXPECT_EQ(notice_naming("L ", long_name, tail), "L /p...end" + tail);
}

class NoticeTest : public testing_pc::PcTest {};

TEST_F(NoticeTest, ARedBoxUntilAKey) {
  std::string shown;
  script()
      .then([&] {
        shown = text_at(0, 12, 80);
        EXPECT_TRUE(attrs_are(0, 10, 80, 0x04));
        EXPECT_TRUE(attrs_are(0, 14, 80, 0x04));
      })
      .key(pc::keyboard::kEnter);
  notice("SOMETHING WENT WRONG");
  EXPECT_NE(shown.find(" SOMETHING WENT WRONG "), std::string::npos) << shown;
  EXPECT_EQ(script().steps_left(), 0u);
  for (int r = 10; r <= 14; ++r) EXPECT_EQ(row_text(r), std::string(80, ' ')) << r;
}

}  // namespace
