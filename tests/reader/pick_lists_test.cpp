#include "reader/pick_lists.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "platform/pc/keyboard.hpp"
#include "platform/pc/mouse.hpp"
#include "reader/commands.hpp"
#include "reader/format/msg_header.hpp"
#include "reader/message_file.hpp"
#include "reader/reader_state.hpp"
#include "support/reader_fixture.hpp"
#include "wnlib/wnlib.hpp"

using namespace testing_pc;
namespace kb = pc::keyboard;

namespace {

class PickListTest : public ReaderTest {
 protected:
  int pick(int entries, std::vector<std::uint16_t> keys) {
    const int w = wn_createw(std::max(entries, 10), 80, 2, 10, 1, 1, 10, 76, 0, 5, nullptr,
                             " ESC or Q to Exit ");
    wn_openw(w);
    for (int i = 1; i <= entries; ++i) vs_printf(w, 0, 15, 0, i < entries ? " e%d\n" : " e%d", i);
    for (std::uint16_t k : keys) script().key(k);
    const int r = pick_list(w, entries);
    EXPECT_EQ(script().steps_left(), 0u) << "keys left over";
    script().clear();
    wn_closew(w);
    wn_delw(w);
    return r;
  }
  static std::vector<std::uint16_t> downs(int n, std::vector<std::uint16_t> then) {
    std::vector<std::uint16_t> k(static_cast<std::size_t>(n), kb::kDown);
    k.insert(k.end(), then.begin(), then.end());
    return k;
  }
};

TEST_F(PickListTest, KeysMoveTheMarker) {
  struct Case {
    const char* what;
    int entries;
    std::vector<std::uint16_t> keys;
    int result;
  } cases[] = {
      {"enter on the first", 5, {kb::kEnter}, 0},
      {"down twice", 5, downs(2, {kb::kEnter}), 2},
      {"up stops at the top", 5, {kb::kUp, kb::kUp, kb::kEnter}, 0},
      {"down stops at the last", 5, downs(9, {kb::kEnter}), 4},
      {"end", 30, {kb::kEnd, kb::kEnter}, 29},
      {"end then home", 30, {kb::kEnd, kb::kHome, kb::kEnter}, 0},
      {"pgup from 12 of 30", 30, downs(11, {kb::kPgUp, kb::kEnter}), 1},
      {"pgup from 9 of 30", 30, downs(8, {kb::kPgUp, kb::kEnter}), 0},
      {"pgdn from 25 of 30", 30, downs(24, {kb::kPgDn, kb::kEnter}), 29},
      {"pgdn from 1 of 30", 30, {kb::kPgDn, kb::kEnter}, 10},
      {"pgdn in a short list", 5, {kb::kPgDn, kb::kEnter}, 4},
      {"esc leaves", 5, {kb::kDown, kb::kEsc}, -1},
      {"q leaves", 5, {kb::kLowerQ}, -1},
      {"Q leaves", 5, {kb::kUpperQ}, -1},
      {"no entries: enter is no choice, and no error", 0, {kb::kDown, kb::kEnter}, -1},
      {"left and right only move the view", 5, {kb::kRight, kb::kRight, kb::kLeft, kb::kEnter}, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(pick(c.entries, c.keys), c.result) << c.what;
}

TEST_F(PickListTest, MarkerAndViewFollowTheRow) {
  const int w = wn_createw(30, 80, 2, 10, 1, 1, 10, 76, 0, 5, nullptr, " ESC or Q to Exit ");
  wn_openw(w);
  std::uint8_t marker = 0, marker_attr = 0;
  int view_row = 0, view_col = 0;
  script().keys({kb::kDown, kb::kDown}).then([&] {
    const wn_tile* t = wn_table[w]->tiles[0];
    marker = t->cells[2 * 80].ch;
    marker_attr = t->cells[2 * 80].attr;
    view_row = t->viewrow;
  });
  script().keys({kb::kRight, kb::kRight, kb::kRight, kb::kRight, kb::kRight, kb::kRight,
                 kb::kRight}).then([&] { view_col = wn_table[w]->tiles[0]->viewcol; });
  script().key(kb::kEsc);
  EXPECT_EQ(pick_list(w, 30), -1);
  EXPECT_EQ(marker, '*');
  EXPECT_EQ(marker_attr, 0x0C);
  EXPECT_EQ(view_row, 3);
  EXPECT_EQ(view_col, 5);  // 80 columns in a 76-column pane
  EXPECT_EQ(wn_table[w]->tiles[0]->cells[2 * 80].ch, '*');  // marked again before leaving
  wn_delw(w);
}

TEST_F(PickListTest, TheWheelMovesTheMarkerARowANotch) {
  ms_reset();
  reader_state.mouse_in_use = 1;
  constexpr std::uint16_t kUp = pc::mouse::kWheelUp, kDown = pc::mouse::kWheelDown;
  const int w = wn_createw(30, 80, 2, 10, 1, 1, 10, 76, 0, 5, nullptr, " ESC or Q to Exit ");
  wn_openw(w);
  std::vector<int> rows;
  auto look = [&] { rows.push_back(wn_table[w]->tiles[0]->viewrow); };
  script().mouse(20, 12, kDown).then(look);
  script().mouse(20, 12, kDown).mouse(20, 12, kDown).then(look);
  script().mouse(20, 12, kUp).then(look);
  for (int i = 0; i < 4; ++i) script().mouse(20, 12, kUp);  // past the first row
  script().then(look).key(kb::kEnd);
  script().mouse(20, 12, kDown).then(look);  // past the last
  script().mouse(20, 12, kUp).key(kb::kEnter);
  EXPECT_EQ(pick_list(w, 30), 28) << "the marked row chosen, no notch taken for Enter";
  EXPECT_EQ(rows, (std::vector<int>{2, 4, 3, 1, 21}));  // the view shows row 30 at its last
  EXPECT_TRUE(script().exhausted());
  wn_closew(w);
  wn_delw(w);
}

TEST_F(PickListTest, WithoutTheMouseInUseTheWheelIsNotRead) {
  ms_reset();
  reader_state.mouse_in_use = 0;
  pc::mouse::event(20, 12, pc::mouse::kWheelDown);
  EXPECT_EQ(pick(5, {kb::kEnter}), 0);
}

const char kSubs[] = R"(
sub Chat
title: c1
from: a
date: d
end
title: c2
from: a
date: d
end
sub Chat II
title: x1
from: a
date: d
end
sub Chat
title: c3
from: a
date: d
end
sub Games
title: g1
from: a
date: d
end
title: g2
from: a
date: d
end
title: g3
from: a
date: d
end
)";

class ReaderListTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    write_file("tidepost.msg", messages(kSubs));
    file_ = pc::File::open("tidepost.msg", pc::File::Mode::Read);
  }
  std::vector<std::string> list_rows(int n) {
    std::vector<std::string> rows;
    for (int r = 0; r < n; ++r) {
      std::string t = text_at(2, 10 + r, 76);
      while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
      rows.push_back(t);
    }
    return rows;
  }
  std::optional<pc::File> file_;
};

TEST_F(ReaderListTest, SubListCountsAPrefixOfTheLastSubAsIt) {
  // "Chat" after "Chat II" starts no sub: the remembered name begins with it.
  std::vector<std::string> rows;
  script().then([&] { rows = list_rows(4); }).key(kb::kDown).key(kb::kEnter);
  EXPECT_EQ(pick_sub(*file_), CMD_NEXT);
  EXPECT_EQ(rows, (std::vector<std::string>{"*Chat", " Chat II", " Games", ""}));
  msg_header h{};
  const std::int64_t at = file_->tell();
  EXPECT_EQ(at, reader_state.sub_start);
  read_header(*file_, h);
  EXPECT_STREQ(h.title, "x1");
}

TEST_F(ReaderListTest, FirstSubIsTheFileStart) {
  script().key(kb::kEnter);
  EXPECT_EQ(pick_sub(*file_), CMD_NEXT);
  EXPECT_EQ(reader_state.sub_start, 0);
  EXPECT_EQ(file_->tell(), 0);
}

TEST_F(ReaderListTest, TitleListOfTheCurrentSub) {
  // The Games sub starts after four messages.
  script().key(kb::kEnd).key(kb::kEnter);
  ASSERT_EQ(pick_sub(*file_), CMD_NEXT);
  const std::int64_t games = reader_state.sub_start;
  std::vector<std::string> rows;
  script().then([&] { rows = list_rows(4); }).key(kb::kDown).key(kb::kEnter);
  EXPECT_EQ(pick_title(*file_), CMD_NEXT);
  EXPECT_EQ(rows, (std::vector<std::string>{"*  1/  3: g1", "   2/  3: g2", "   3/  3: g3", ""}));
  msg_header h{};
  read_header(*file_, h);
  EXPECT_STREQ(h.title, "g2");
  script().key(kb::kEnter);
  file_->seek(12345);
  EXPECT_EQ(pick_title(*file_), CMD_NEXT);
  EXPECT_EQ(file_->tell(), games);
  EXPECT_EQ(reader_state.sub_start, games);
  script().key(kb::kEsc);
  EXPECT_EQ(pick_title(*file_), -1);
}

// A message file of n subs, SUB000001 on, of one message each.
std::string one_message_subs(int n) {
  const std::string body = "x\r\nd\r\n";
  std::string bytes;
  bytes.reserve(static_cast<std::size_t>(n) * (kHeaderBytes + body.size()));
  msg_header h{};
  std::strcpy(h.title, "t");
  h.body_length = static_cast<std::uint32_t>(body.size());
  h.msg_number = h.msg_count = 1;
  for (int i = 1; i <= n; ++i) {
    std::snprintf(h.sub_name, sizeof h.sub_name, "SUB%06d", i);
    const auto b = encode_header(h);
    bytes.append(b.begin(), b.end());
    bytes += body;
  }
  return bytes;
}

class ManySubsTest : public ReaderListTest {
 protected:
  void SetUp() override { ReaderTest::SetUp(); }
  void use_subs(int n) {
    file_.reset();
    write_file("tidepost.msg", one_message_subs(n));
    file_ = pc::File::open("tidepost.msg", pc::File::Mode::Read);
  }
  // The sub whose header the file stands at.
  std::string chosen() {
    msg_header h{};
    const std::int64_t at = file_->tell();
    EXPECT_EQ(at, reader_state.sub_start);
    read_header(*file_, h);
    return h.sub_name;
  }
  // Rows of the list seen before each key.
  std::vector<std::vector<std::string>> seen_;
  void keys(std::vector<std::uint16_t> ks) {
    for (std::uint16_t k : ks) script().then([this] { seen_.push_back(list_rows(10)); }).key(k);
  }
  std::vector<std::string> last_rows() const { return seen_.empty() ? std::vector<std::string>{} : seen_.back(); }
};

TEST_F(ManySubsTest, MoreSubsThanAListHoldsComeInPages) {
  // A list window holds 65,535 rows: a longer list shows 65,534 subs a page
  // and a last line that lists the next page (after the last, the first).
  struct Case {
    int subs;
    std::vector<std::uint16_t> keys;
    std::string first_row, last_row, chosen;  // rows before the last key
  } cases[] = {
      {65535, {kb::kEnd, kb::kEnter}, "*SUB000001", "*SUB065535", "SUB065535"},
      {65536, {kb::kEnd, kb::kEnter}, "*SUB000001", "*-- Enter: subs 65535 to 65536 --", ""},
      {65536, {kb::kEnd, kb::kEnter, kb::kEnd, kb::kEnter, kb::kEnter}, "*SUB000001", "*SUB000001", "SUB000001"},
      {65536, {kb::kEnd, kb::kEnter, kb::kEnd, kb::kUp, kb::kEnter}, "*SUB000001", "*SUB065536", "SUB065536"},
      {70000, {kb::kEnd, kb::kUp, kb::kEnter}, "*SUB000001", "*SUB065534", "SUB065534"},
      {70000, {kb::kEnd, kb::kEnter, kb::kDown, kb::kEnter}, "*SUB000001", "*SUB065536", "SUB065536"},
      {70000, {kb::kEnd, kb::kEnter, kb::kEnd, kb::kUp, kb::kEnter}, "*SUB000001", "*SUB070000", "SUB070000"},
  };
  for (const Case& c : cases) {
    const std::string what = std::to_string(c.subs) + " subs, " + std::to_string(c.keys.size()) + " keys";
    use_subs(c.subs);
    seen_.clear();
    keys(c.keys);
    if (c.chosen.empty()) script().key(kb::kEsc);  // the key that leaves the list
    const int result = pick_sub(*file_);
    EXPECT_EQ(script().steps_left(), 0u) << what << ": keys left over (an error prompt read them?)";
    script().clear();
    ASSERT_FALSE(seen_.empty());
    EXPECT_EQ(seen_.front().front(), c.first_row) << what;
    const std::vector<std::string> rows = last_rows();
    EXPECT_NE(std::find(rows.begin(), rows.end(), c.last_row), rows.end()) << what;
    EXPECT_EQ(text_at(0, 0, 80).find("Passed bad"), std::string::npos) << what;
    if (c.chosen.empty()) {
      EXPECT_EQ(result, -1) << what;
    } else {
      ASSERT_EQ(result, CMD_NEXT) << what;
      EXPECT_EQ(chosen(), c.chosen) << what;
    }
  }
}

TEST_F(ManySubsTest, InTheMessageLoopAChosenLineOpensItsSub) {
  // The loop reads this file's table ahead (12 MB): F1 on the first
  // message, the second page, its last sub.
  write_file("tidepost.msg", one_message_subs(70000));
  auto f = pc::File::open("tidepost.msg", pc::File::Mode::Read);
  std::vector<std::string> shown;
  const auto sub_row = [&] { shown.push_back(trimmed_text(2, 1, 77)); };
  script().then(sub_row).key(kb::kF1).key(kb::kEnd).key(kb::kEnter).key(kb::kEnd).key(kb::kUp).key(kb::kEnter);
  script().then(sub_row).key(kb::kEsc);
  read_message_file(*f, "MAIL.rsp", "");
  EXPECT_EQ(script().steps_left(), 0u);
  EXPECT_EQ(shown, (std::vector<std::string>{"Sub Name: SUB000001", "Sub Name: SUB070000"}));
}

TEST_F(ReaderListTest, ListWindowsAreGoneAfterwards) {
  const int allocs = wn_allocs;
  const std::string before = screen_bytes();
  script().key(kb::kEsc);
  EXPECT_EQ(pick_sub(*file_), -1);
  EXPECT_EQ(wn_allocs, allocs);
  EXPECT_EQ(screen_bytes(), before);
}

}  // namespace
