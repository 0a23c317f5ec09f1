#include "reader/format/header_walk.hpp"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

std::string header_bytes(int number, std::uint32_t body_length) {
  msg_header h{};
  std::snprintf(h.title, sizeof h.title, "title %d", number);
  std::strcpy(h.sub_name, "Sub");
  h.body_length = body_length;
  h.msg_number = static_cast<std::uint16_t>(number);
  h.msg_count = 999;
  const auto b = encode_header(h);
  return std::string(b.begin(), b.end());
}

// What the walk must match: read_header, then a seek over the body.
struct Step {
  bool ok;
  int number;
  std::int64_t position;
};

std::vector<Step> by_single_reads(pc::File& file, std::int64_t from) {
  std::vector<Step> steps;
  file.seek(from);
  for (;;) {
    msg_header h{};
    h.msg_number = 7777;  // left alone at the very end
    const bool ok = read_header(file, h) == kHeaderBytes;
    if (ok) file.skip(h.body_length);
    steps.push_back({ok, h.msg_number, file.tell()});
    if (!ok) return steps;
  }
}

std::vector<Step> by_walk(pc::File& file, std::int64_t from) {
  std::vector<Step> steps;
  HeaderWalk walk(file, from);
  for (;;) {
    msg_header h{};
    h.msg_number = 7777;
    const bool ok = walk.next(h);
    steps.push_back({ok, h.msg_number, walk.position()});
    if (!ok) return steps;
  }
}

struct Case {
  const char* name;
  std::vector<std::uint32_t> bodies;  // body lengths, in order
  std::string tail;                   // bytes after the last body
  std::uint32_t last_claims = 0;      // when > 0: the last header's body_length (past the end)
};

TEST(HeaderWalk, MatchesOneReadAndOneSeekPerHeader) {
  const std::vector<Case> cases = {
      {"empty file", {}, ""},
      {"small bodies", {0, 1, 10, 300, 5}, ""},
      {"headers across block edges", {65000, 100, 65536 - 172, 70000, 3, 131072, 1}, ""},
      {"ends inside a header", {10, 20}, std::string(100, 'x')},
      {"last body runs past the end", {10, 20}, "", 5000},
  };
  const fs::path path = fs::temp_directory_path() / ("header-walk-" + std::to_string(::getpid()));
  for (const Case& c : cases) {
    std::string bytes;
    for (std::size_t i = 0; i < c.bodies.size(); ++i) {
      const bool last = i + 1 == c.bodies.size();
      bytes += header_bytes(static_cast<int>(i + 1), last && c.last_claims ? c.last_claims : c.bodies[i]);
      bytes += std::string(c.bodies[i], static_cast<char>('a' + i % 26));
    }
    bytes += c.tail;
    std::ofstream(path, std::ios::binary).write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    auto file = pc::File::open(path.string(), pc::File::Mode::Read);
    ASSERT_TRUE(file) << c.name;

    // From the start and from the second header (a sub that begins later).
    const std::int64_t second = c.bodies.empty() ? 0 : kHeaderBytes + c.bodies[0];
    for (const std::int64_t from : {std::int64_t{0}, second}) {
      const std::vector<Step> want = by_single_reads(*file, from);
      const std::vector<Step> got = by_walk(*file, from);
      ASSERT_EQ(got.size(), want.size()) << c.name << " from " << from;
      for (std::size_t i = 0; i < want.size(); ++i) {
        EXPECT_EQ(got[i].ok, want[i].ok) << c.name << " step " << i;
        EXPECT_EQ(got[i].number, want[i].number) << c.name << " step " << i;
        EXPECT_EQ(got[i].position, want[i].position) << c.name << " step " << i;
      }
    }
  }
  fs::remove(path);
}

}  // namespace
