#include "reader/format/search.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "reader/format/text_match.hpp"
#include "reader/format/header_walk.hpp"
#include "support/pc_fixture.hpp"
#include "support/reader_fixture.hpp"

using namespace testing_pc;

void PrintTo(const SubPlace& s, std::ostream* os) { *os << "{" << s.start << ", \"" << s.name << "\"}"; }

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

class SearchTest : public ReaderTest {
 protected:
  // Writes the message file and opens it; offsets_ holds its headers.
  pc::File open(const std::string& bytes) {
    bytes_ = bytes;
    write_file(dir() / "tidepost.msg", bytes);
    auto f = pc::File::open((dir() / "tidepost.msg").string(), pc::File::Mode::Read);
    EXPECT_TRUE(f);
    offsets_.clear();
    msg_header h{};
    HeaderWalk walk(*f, 0);
    for (std::int64_t at = 0; walk.next(h); at = walk.position()) offsets_.push_back(at);
    return std::move(*f);
  }
  // The bytes a hit covers: of the header's title, or of the body.
  std::string matched(const SearchHit& hit) const {
    const auto header = static_cast<std::size_t>(hit.header);
    const std::size_t from = hit.field == SearchField::title ? header : header + kHeaderBytes;
    return bytes_.substr(from + hit.begin, hit.end - hit.begin);
  }
  std::int64_t at(int message) const {
    return message < static_cast<int>(offsets_.size()) ? offsets_[static_cast<std::size_t>(message)]
                                                       : static_cast<std::int64_t>(bytes_.size());
  }

  std::string bytes_;
  std::vector<std::int64_t> offsets_;
};

// Messages 0 to 5; "Main Board" is read as part of "Main" (the loop's sub
// names compare by their start).
const char kBoard[] = R"(
sub Main
title: Welcome to the board
from: The Sysop
date: 12/31/91 09:00
|Hello and welcome.
|Read the rules.
end
title: Second
from: Alice M\x9Aller
date: 12/31/91 09:05
|This is alice writing.
end
title: Third
from: Bob
date: 12/31/91 09:10
|he\c3llo from bob
|Gr\x81\xE1e
end
sub Main Board
title: Fourth
from: Carol
date: 01/01/92 10:00
|nothing here
end
sub Trading
title: For sale: zebra
from: Dave
date: 01/02/92 11:00
|a bike, hardly used
end
title: Last
from: Eve
date: 01/02/92 11:30
|The very end: farewell
end
)";

constexpr int kEnd = 99;  // past the last message: the end of the file

TEST_F(SearchTest, FindsTheFirstMessageFromTheStartOn) {
  pc::File file = open(messages(kBoard));
  struct Want {
    int message;
    SearchField field;
    std::string bytes;     // what the match covers
    int sub_message;       // the first message of its sub
    std::string sub_name;
  };
  struct Case {
    const char* what;
    std::string needle;
    int from, to;
    std::optional<Want> want;
    std::optional<SubPlace> sub = std::nullopt;  // default: the loop's state at the start
  } cases[] = {
      {"title", "WELCOME", 0, kEnd, Want{0, SearchField::title, "Welcome", 0, "Main"}},
      {"sender", "sysop", 0, kEnd, Want{0, SearchField::sender, "Sysop", 0, "Main"}},
      {"body", "RULES", 0, kEnd, Want{0, SearchField::body, "rules", 0, "Main"}},
      {"the body after the sender", "from bob", 0, kEnd, Want{2, SearchField::body, "from bob", 0, "Main"}},
      {"from the message given", "hello", 0, kEnd, Want{0, SearchField::body, "Hello", 0, "Main"}},
      {"not before it", "hello", 1, kEnd, Want{2, SearchField::body, "he\x03" "3llo", 0, "Main"},
       SubPlace{0, "Main"}},
      {"code page letters in the sender", "m\x81ller", 0, kEnd, Want{1, SearchField::sender, "M\x9Aller", 0, "Main"}},
      {"code page letters in the body", "GR\x9A\xE1" "E", 0, kEnd, Want{2, SearchField::body, "Gr\x81\xE1" "e", 0, "Main"}},
      {"into a later sub", "zebra", 1, kEnd, Want{4, SearchField::title, "zebra", 4, "Trading"}},
      {"a sub read as part of the one before", "nothing", 0, kEnd, Want{3, SearchField::body, "nothing", 0, "Main"}},
      {"from there, with the loop's sub", "nothing", 3, kEnd, Want{3, SearchField::body, "nothing", 0, "Main"},
       SubPlace{0, "Main"}},
      {"from there, from a fresh start", "nothing", 3, kEnd,
       Want{3, SearchField::body, "nothing", 3, "Main Board"}},
      {"the very end of the file", "FAREWELL", 0, kEnd, Want{5, SearchField::body, "farewell", 4, "Trading"}},
      {"the end bound leaves out the message at it", "farewell", 0, 5, std::nullopt},
      {"and takes the one before it", "zebra", 0, 5, Want{4, SearchField::title, "zebra", 4, "Trading"}},
      {"an empty range", "hello", 2, 2, std::nullopt},
      {"the wrap: nothing after the last match", "hello", 3, kEnd, std::nullopt},
      {"the wrap: from the first header up to where it began", "hello", 0, 3,
       Want{0, SearchField::body, "Hello", 0, "Main"}},
      {"the date line is not searched", "12/31/91", 0, kEnd, std::nullopt},
      {"not there", "absent", 0, kEnd, std::nullopt},
      {"empty needle", "", 0, kEnd, std::nullopt},
  };
  for (const Case& c : cases) {
    const auto hit = find_next(file, at(c.from), c.to == kEnd ? kToEndOfFile : at(c.to), bytes_of(c.needle),
                               c.sub.value_or(SubPlace{}));
    ASSERT_EQ(hit.has_value(), c.want.has_value()) << c.what;
    if (!hit) continue;
    EXPECT_EQ(hit->header, at(c.want->message)) << c.what;
    EXPECT_EQ(hit->field, c.want->field) << c.what;
    EXPECT_EQ(matched(*hit), c.want->bytes) << c.what;
    EXPECT_EQ(hit->sub, (SubPlace{at(c.want->sub_message), c.want->sub_name})) << c.what;
  }
}

std::string raw_header(const std::string& title, std::uint32_t body_length) {
  msg_header h{};
  std::snprintf(h.title, sizeof h.title, "%s", title.c_str());
  std::snprintf(h.sub_name, sizeof h.sub_name, "Sub");
  h.body_length = body_length;
  h.msg_number = 1;
  h.msg_count = 1;
  const auto b = encode_header(h);
  return std::string(b.begin(), b.end());
}

TEST_F(SearchTest, DamagedFiles) {
  const std::string good = raw_header("one", 14) + "Al\r\nd\r\nfirst!!";
  struct Case {
    const char* what;
    std::string file, needle;
    std::int64_t from;
    std::optional<std::int64_t> header;  // of the hit
  } cases[] = {
      {"empty file", "", "x", 0, std::nullopt},
      {"ends inside a header", good + std::string(100, 'x'), "first", 0, 0},
      {"nothing read from a cut header", good + std::string(100, 'x'), "xxx", 0, std::nullopt},
      {"a body cut short is searched as far as it goes", good + raw_header("two", 5000) + "Bo\r\nd\r\ncut here",
       "cut here", 0, 186},
      {"a body as long as can be takes the rest of the file", raw_header("big", 0xFFFFFFFF) + good, "first", 0, 0},
      {"a header and its body 2^32 bytes long, and nothing found", raw_header("big", 0xFFFFFF54) + good, "absent", 0,
       std::nullopt},
      {"from past the end", good, "first", 5000, std::nullopt},
      {"from before the start: from the start", good, "first", -40, 0},
  };
  for (const Case& c : cases) {
    pc::File file = open(c.file);
    const auto hit = find_next(file, c.from, kToEndOfFile, bytes_of(c.needle));
    ASSERT_EQ(hit.has_value(), c.header.has_value()) << c.what;
    if (hit) {
      EXPECT_EQ(hit->header, *c.header) << c.what;
    }
  }
}

TEST_F(SearchTest, AnyNeedleBytes) {
  pc::File file = open(messages(kBoard));
  std::string every(256, ' ');
  for (int b = 0; b < 256; ++b) every[static_cast<std::size_t>(b)] = static_cast<char>(b);
  EXPECT_FALSE(find_next(file, 0, kToEndOfFile, bytes_of(every)));
  for (int b = 0; b < 256; ++b) {
    const std::string needle = "e" + std::string(1, static_cast<char>(b));
    const auto hit = find_next(file, 0, kToEndOfFile, bytes_of(needle));
    if (hit) {
      EXPECT_EQ(fold_cp437(static_cast<std::uint8_t>(matched(*hit).back())), fold_cp437(static_cast<std::uint8_t>(b)));
    }
  }
}

// Headers and bodies across the edges of the blocks the search reads, and
// a body larger than a block.
TEST_F(SearchTest, EveryMessageOfALargeFile) {
  std::vector<packet::Message> all;
  for (int i = 0; i < 3000; ++i) {
    packet::Message m;
    m.sub = "Sub " + std::to_string(i / 700);
    m.title = "Title " + std::to_string(i);
    m.from = "Sender";
    m.date = "12/31/91 09:00";
    m.lines = {"Text of message " + std::to_string(i), "marker-" + std::to_string(i) + ";"};
    if (i == 1500) m.lines.insert(m.lines.begin(), std::string(300 * 1024, 'b'));
    all.push_back(std::move(m));
  }
  pc::File file = open(packet::message_file(all));
  ASSERT_EQ(offsets_.size(), 3000u);
  for (int i = 0; i < 3000; ++i) {
    const std::string needle = "MARKER-" + std::to_string(i) + ";";
    const int from = i % 5 == 0 ? 0 : std::max(0, i - 3);
    const SubPlace sub{at(from / 700 * 700), from == 0 ? " " : "Sub " + std::to_string(from / 700)};
    const auto hit = find_next(file, at(from), kToEndOfFile, bytes_of(needle), sub);
    ASSERT_TRUE(hit) << i;
    EXPECT_EQ(hit->header, at(i));
    EXPECT_EQ(matched(*hit), "marker-" + std::to_string(i) + ";");
    EXPECT_EQ(hit->sub, (SubPlace{at(i / 700 * 700), "Sub " + std::to_string(i / 700)})) << i;
  }
}

}  // namespace
