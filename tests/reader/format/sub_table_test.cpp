#include "reader/format/sub_table.hpp"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "reader/format/msg_header.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace {

struct Record {
  std::string sub;
  std::uint32_t body = 10;
};

std::string header_bytes(const std::string& sub, std::uint32_t body_length) {
  msg_header h{};
  std::strncpy(h.sub_name, sub.c_str(), kSubNameField);
  std::strcpy(h.title, "t");
  h.body_length = body_length;
  h.msg_number = 1;
  h.msg_count = 1;
  const auto b = encode_header(h);
  return std::string(b.begin(), b.end());
}

// The file and the offset of each record's header.
std::string file_of(const std::vector<Record>& records, std::vector<std::int64_t>& offsets) {
  std::string bytes;
  for (const Record& r : records) {
    offsets.push_back(static_cast<std::int64_t>(bytes.size()));
    bytes += header_bytes(r.sub, r.body) + std::string(r.body, 'b');
  }
  return bytes;
}

struct Listed {
  std::size_t record;  // the sub's first header
  std::string name;
};

struct Case {
  const char* what;
  std::vector<Record> records;
  std::vector<Listed> listed;
  std::string tail = "";  // bytes after the last record
};

const std::string kLong(83, 'L');  // longer than the 79 bytes remembered

const Case kCases[] = {
    {"empty file", {}, {}},
    {"one sub", {{"Main"}, {"Main"}, {"Main"}}, {{0, "Main"}}},
    {"a name the remembered one begins with is no new sub",
     {{"Chat"}, {"Chat"}, {"Chat II"}, {"Chat"}, {"Games"}, {"Games"}},
     {{0, "Chat"}, {2, "Chat II"}, {4, "Games"}}},
    {"a longer name after a prefix is a new sub", {{"Chat"}, {"Chat II"}}, {{0, "Chat"}, {1, "Chat II"}}},
    {"an empty name starts nothing", {{"A"}, {""}, {"B"}}, {{0, "A"}, {2, "B"}}},
    {"the first sub named one space is not listed", {{" "}, {"A"}}, {{1, "A"}}},
    {"a name longer than the remembered one starts a sub each time",
     {{kLong}, {kLong}, {kLong}},
     {{0, kLong}, {1, kLong}, {2, kLong}}},
    {"headers across the walk's blocks",
     {{"A", 65000}, {"B", 65536 - 172}, {"B", 70000}, {"C", 3}},
     {{0, "A"}, {1, "B"}, {3, "C"}}},
    {"a file ending inside a header", {{"A"}, {"B"}}, {{0, "A"}, {1, "B"}}, std::string(100, 'x')},
};

class SubTableTest : public ::testing::Test {
 protected:
  pc::File open(const std::string& bytes) {
    testing_pc::write_file(dir_ / "tidepost.msg", bytes);
    auto f = pc::File::open((dir_ / "tidepost.msg").string(), pc::File::Mode::Read);
    EXPECT_TRUE(f);
    return std::move(*f);
  }
  static void expect_listed(const SubTable& table, const Case& c, const std::vector<std::int64_t>& offsets,
                            const char* how) {
    const auto subs = table.subs();
    ASSERT_EQ(subs.size(), c.listed.size()) << c.what << ", " << how;
    for (std::size_t i = 0; i < subs.size(); ++i) {
      EXPECT_EQ(subs[i].offset, offsets[c.listed[i].record]) << c.what << ", " << how << ", sub " << i;
      EXPECT_EQ(subs[i].name, c.listed[i].name) << c.what << ", " << how << ", sub " << i;
    }
  }

 private:
  testing_pc::ScratchDir dir_{"quillpak-sub-table"};
};

TEST_F(SubTableTest, ListsEachSubAtItsFirstHeader) {
  for (const Case& c : kCases) {
    std::vector<std::int64_t> offsets;
    pc::File file = open(file_of(c.records, offsets) + c.tail);
    file.seek(7);
    expect_listed(SubTable::read(file), c, offsets, "one pass");
    EXPECT_EQ(file.tell(), 7) << c.what;
  }
}

TEST_F(SubTableTest, ReadAheadOrWhenNeededGivesTheSameTable) {
  for (const Case& c : kCases) {
    std::vector<std::int64_t> offsets;
    pc::File file = open(file_of(c.records, offsets) + c.tail);
    file.seek(7);
    PendingSubTable ahead(file, 0);
    PendingSubTable when_needed(file, std::int64_t{1} << 40);
    {
      PendingSubTable dropped(file, 0);  // never asked for: its pass is stopped
    }
    expect_listed(ahead.get(), c, offsets, "read ahead");
    expect_listed(when_needed.get(), c, offsets, "when needed");
    EXPECT_EQ(file.tell(), 7) << c.what;
  }
}

}  // namespace
