#include "reader/message_file.hpp"

#include <gtest/gtest.h>

#include <cstring>

#include "platform/pc/keyboard.hpp"
#include "reader/reader_state.hpp"
#include "support/reader_fixture.hpp"

using namespace testing_pc;
namespace kb = pc::keyboard;

namespace {

// Two subs: A with five messages, B with two.
const char kTwoSubs[] = R"(
sub A
title: a1
from: x
date: d
|text
end
title: a2
from: x
date: d
|text
end
title: a3
from: x
date: d
|text
end
title: a4
from: x
date: d
|text
end
title: a5
from: x
date: d
|text
end
sub B
title: b1
from: y
date: d
|text
end
title: b2
from: y
date: d
|text
end
)";

class MessageLoopTest : public ReaderTest {
 protected:
  // Runs the loop over the bytes with the keys; the title shown at each
  // wait, in order.
  std::vector<std::string> walk(const std::string& bytes, std::vector<std::uint16_t> keys) {
    write_file("tidepost.msg", bytes);
    auto f = pc::File::open("tidepost.msg", pc::File::Mode::Read);
    EXPECT_TRUE(f);
    std::vector<std::string> shown;
    for (std::uint16_t k : keys) script().then([&] { shown.push_back(header_title()); }).key(k);
    read_message_file(*f, "MAIL.rsp", "");
    script().clear();  // what the loop did not wait for
    return shown;
  }
};

struct WalkCase {
  const char* what;
  std::vector<std::uint16_t> keys;
  std::vector<std::string> shown;
};

TEST_F(MessageLoopTest, KeysWalkTheFile) {
  const std::string file = messages(kTwoSubs);
  const WalkCase cases[] = {
      {"enter goes on to the end", {kb::kEnter, kb::kEnter, kb::kEnter, kb::kEnter, kb::kEnter,
                                     kb::kEnter, kb::kEnter},
       {"1/5: a1", "2/5: a2", "3/5: a3", "4/5: a4", "5/5: a5", "1/2: b1", "2/2: b2"}},
      {"keypad plus is next", {kb::kPadPlus, kb::kEsc}, {"1/5: a1", "2/5: a2"}},
      {"space skips the rest of the sub", {kb::kSpace, kb::kEsc}, {"1/5: a1", "1/2: b1"}},
      {"space on the last of a sub skips nothing",
       {kb::kEnter, kb::kEnter, kb::kEnter, kb::kEnter, kb::kSpace, kb::kEsc},
       {"1/5: a1", "2/5: a2", "3/5: a3", "4/5: a4", "5/5: a5", "1/2: b1"}},
      {"space in the last sub ends the loop", {kb::kSpace, kb::kSpace}, {"1/5: a1", "1/2: b1"}},
      {"back on the first message stays", {kb::kF3, kb::kEsc}, {"1/5: a1", "1/5: a1"}},
      {"back on the second shows the first", {kb::kEnter, kb::kF3, kb::kEsc},
       {"1/5: a1", "2/5: a2", "1/5: a1"}},
      {"back on the fifth shows the fourth",
       {kb::kEnter, kb::kEnter, kb::kEnter, kb::kEnter, kb::kPadMinus, kb::kEsc},
       {"1/5: a1", "2/5: a2", "3/5: a3", "4/5: a4", "5/5: a5", "4/5: a4"}},
      {"back in the second sub stays in it", {kb::kSpace, kb::kEnter, kb::kF3, kb::kEsc},
       {"1/5: a1", "1/2: b1", "2/2: b2", "1/2: b1"}},
      {"q quits", {kb::kLowerQ}, {"1/5: a1"}},
  };
  for (const WalkCase& c : cases) {
    EXPECT_EQ(walk(file, c.keys), c.shown) << c.what;
  }
}

TEST_F(MessageLoopTest, ASubNamedAfterAPrefixIsNoNewSub) {
  const std::string file = messages(R"(
sub Chat
title: c1
from: x
date: d
end
title: c2
from: x
date: d
end
sub Chat II
title: d1
from: x
date: d
end
)");
  // "Chat II" begins with "Chat": the sub's start stays at the first header,
  // so going back from it lands on Chat's first message.
  EXPECT_EQ(walk(file, {kb::kEnter, kb::kEnter, kb::kF3, kb::kEsc}),
            (std::vector<std::string>{"1/2: c1", "2/2: c2", "1/1: d1", "1/2: c1"}));
  EXPECT_EQ(reader_state.sub_start, 0);
}

TEST_F(MessageLoopTest, TheSubListIsReadOncePerFile) {
  // The loop keeps the file's sub table: a second F1 lists what the first
  // did even when the file's bytes were changed behind it (the reader's
  // files do not change; this shows that the list does not read it again).
  // The next file gets its own table.
  const std::string changed = messages("sub Other\ntitle: o1\nfrom: x\ndate: d\nend\n");
  std::vector<std::string> lists;
  const auto row = [](int r) {
    std::string t = text_at(2, r, 76);
    while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
    return t;
  };
  const auto list_rows = [&] { lists.push_back(row(10) + "|" + row(11)); };
  script().key(kb::kF1).then(list_rows).key(kb::kEsc);
  script().then([&] { write_file("tidepost.msg", changed); }).key(kb::kF1).then(list_rows).key(kb::kEsc);
  script().key(kb::kEsc);
  walk(messages(kTwoSubs), {});
  EXPECT_EQ(reader_state.sub_table, nullptr);
  script().key(kb::kF1).then(list_rows).key(kb::kEsc).key(kb::kEsc);
  walk(changed, {});
  EXPECT_EQ(lists, (std::vector<std::string>{"*A| B", "*A| B", "*Other|"}));
}

TEST_F(MessageLoopTest, EmptyFileShowsNothing) {
  EXPECT_TRUE(walk("", {}).empty());
  EXPECT_EQ(script().frames(), 0);
}

TEST_F(MessageLoopTest, EmptyBodyIsAnEmptyMessage) {
  std::string file = messages("sub S\ntitle: empty\nraw:\nend\ntitle: next\nfrom: a\ndate: b\nend\n");
  EXPECT_EQ(walk(file, {kb::kEnter, kb::kEsc}),
            (std::vector<std::string>{"1/2: empty", "2/2: next"}));
}

TEST_F(MessageLoopTest, FileEndingInsideAHeaderOrABody) {
  const std::string file = messages(kTwoSubs);
  // Cut inside the second header: only the first message is shown.
  const std::size_t second = 172 + packet::body_of(packet::parse_description(kTwoSubs)[0]).size();
  EXPECT_EQ(walk(file.substr(0, second + 100), {kb::kEnter, kb::kEnter}),
            (std::vector<std::string>{"1/5: a1"}));
  // Cut inside the first body: the partial body is shown, then the loop ends.
  std::vector<std::string> shown;
  write_file("tidepost.msg", file.substr(0, 172 + 6));  // "x\r\nd\r\n"
  auto f = pc::File::open("tidepost.msg", pc::File::Mode::Read);
  script()
      .then([&] {
        shown.push_back(header_title());
        shown.push_back(text_at(2, 3, 8));
      })
      .key(kb::kEnter);
  read_message_file(*f, "MAIL.rsp", "");
  EXPECT_EQ(shown, (std::vector<std::string>{"1/5: a1", "Name : x"}));
}

TEST_F(MessageLoopTest, LongFieldsStayInsideTheirBuffers) {
  // Title and sub name fill their fields with no NUL at all.
  msg_header h{};
  std::memset(h.title, 'T', sizeof h.title);
  std::memset(h.sub_name, 'S', sizeof h.sub_name);
  h.title[sizeof h.title - 1] = '\0';
  h.sub_name[sizeof h.sub_name - 1] = '\0';
  h.msg_number = 1;
  h.msg_count = 1;
  h.body_length = 0;
  const auto bytes = encode_header(h);
  std::string file(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  const auto shown = walk(file, {kb::kEnter});
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].substr(0, 10), "1/1: TTTTT");
  EXPECT_EQ(std::string(reader_state.current_sub).size(), 79u);
}

}  // namespace
