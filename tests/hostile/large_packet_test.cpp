// A packet of 100,000 messages in 500 subs through READ MESSAGES: it opens,
// the lists and the moves work across it, and reading many messages leaks
// no window, no descriptor and no memory beyond one body.
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/pc/headless.hpp"
#include "platform/pc/keyboard.hpp"
#include "reader/packets.hpp"
#include "support/reader_fixture.hpp"
#include "tools/packet/packet_builder.hpp"
#include "wnlib/wnlib.hpp"

namespace fs = std::filesystem;
namespace kb = pc::keyboard;
using namespace testing_pc;

namespace {

constexpr int kSubs = 500, kPerSub = 200;

// Built once for the suite: the packet's bytes on disk.
fs::path& packet_file() {
  static fs::path path;
  return path;
}

std::size_t open_descriptors() {
  std::size_t n = 0;
  for ([[maybe_unused]] const auto& e : fs::directory_iterator("/proc/self/fd")) ++n;
  return n;
}

// A field of /proc/self/status in KiB ("VmRSS", "VmHWM").
long status_kib(const char* field) {
  std::ifstream in("/proc/self/status");
  std::string line;
  const std::string key = std::string(field) + ":";
  while (std::getline(in, line)) {
    if (line.rfind(key, 0) == 0) return std::stol(line.substr(key.size()));
  }
  return -1;
}

// Peak resident memory from here on (the kernel's high-water mark reset).
void reset_peak() {
  std::ofstream("/proc/self/clear_refs") << "5";
}

class LargePacket : public ReaderTest {
 protected:
  static void SetUpTestSuite() {
    packet_file() = fs::temp_directory_path() / ("qp-large-" + std::to_string(getpid()) + ".qz1");
    const std::string file = packet::message_file(packet::generated(kSubs, kPerSub));
    ASSERT_TRUE(packet::write_zip(packet_file().string(), {{"tidepost.msg", file}}));
  }
  // The messages built in memory go back to the system, so that what is
  // measured afterwards is the reader's.
  static void release_memory() { malloc_trim(0); }
  static void TearDownTestSuite() { fs::remove(packet_file()); }

  void SetUp() override {
    ReaderTest::SetUp();
    fs::create_directory("pk");
    fs::copy_file(packet_file(), "pk/BIG.QZ1");
  }

  // READ MESSAGES on pk/; the keys after the packet list's Enter come from
  // the script set up by the caller.
  void read() {
    Options options;
    set_text(options.packet_dir, "pk/");
    set_text(options.delete_after, "N");
    try {
      read_packet(options, {"quillpak.cfg"});
    } catch (const pc::ScriptExhausted&) {
      ADD_FAILURE() << "the road waited for more keys than the test gave";
    }
    EXPECT_EQ(script().steps_left(), 0u) << "the road ended before taking every key";
    script().clear();
  }
};

std::string title_of(int n, int sub) {
  return std::to_string(n) + "/" + std::to_string(kPerSub) + ": Message " + std::to_string(n) +
         " of conference " + std::to_string(sub);
}

TEST_F(LargePacket, ListsSkipsAndBackAcrossTheWholePacket) {
  std::vector<std::string> shown;
  const auto look = [&] { shown.push_back(header_title()); };
  script().key(kb::kEnter).then(look);
  // The sub list: row 250 is ten pages and nine rows down.
  script().key(kb::kF1);
  for (int i = 0; i < 24; ++i) script().key(kb::kPgDn);
  for (int i = 0; i < 9; ++i) script().key(kb::kDown);
  script().key(kb::kEnter).then(look);
  // The title list of that sub: its last message.
  script().key(kb::kF2).key(kb::kEnd).key(kb::kEnter).then(look);
  script().key(kb::kF3).then(look);
  script().key(kb::kSpace).then(look);
  script().key(kb::kEnter).then(look);
  script().key(kb::kEsc);
  read();
  EXPECT_EQ(shown, (std::vector<std::string>{title_of(1, 1), title_of(1, 250), title_of(200, 250),
                                             title_of(199, 250), title_of(1, 251),
                                             title_of(2, 251)}));
}

TEST_F(LargePacket, AThousandMessagesLeakNothing) {
  release_memory();
  const int windows = wn_allocs;
  const std::size_t fds = open_descriptors();
  reset_peak();
  const long rss_start = status_kib("VmRSS");
  struct Seen {
    int windows;
    std::size_t fds;
    long rss;
  };
  std::vector<Seen> seen;
  script().key(kb::kEnter);
  for (int n = 1; n <= 1000; ++n) {
    if (n == 10 || n == 1000) {
      script().then([&] { seen.push_back({wn_allocs, open_descriptors(), status_kib("VmRSS")}); });
    }
    // Each hundredth message opens and leaves both lists on the way.
    if (n % 100 == 0) script().key(kb::kF1).key(kb::kEsc).key(kb::kF2).key(kb::kEsc);
    script().key(kb::kEnter);
  }
  script().key(kb::kEsc);
  read();
  const long peak = status_kib("VmHWM");
  ASSERT_EQ(seen.size(), 2u);
  EXPECT_EQ(seen[1].windows, seen[0].windows) << "windows in use while reading";
  EXPECT_EQ(seen[1].fds, seen[0].fds) << "descriptors in use while reading";
  EXPECT_EQ(wn_allocs, windows) << "every window is freed after reading";
  EXPECT_EQ(open_descriptors(), fds) << "every descriptor is closed after reading";
  EXPECT_LT(seen[1].rss - seen[0].rss, 20 * 1024) << "KiB grown from message 10 to 1000";

  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  std::printf("large packet: RSS %ld KiB at the start, %ld after 10 messages, %ld after 1000; "
              "peak while reading %ld KiB (getrusage maxrss %ld KiB)\n",
              rss_start, seen[0].rss, seen[1].rss, peak, usage.ru_maxrss);
  RecordProperty("rss_after_10_kib", std::to_string(seen[0].rss));
  RecordProperty("rss_after_1000_kib", std::to_string(seen[1].rss));
  RecordProperty("peak_rss_while_reading_kib", std::to_string(peak));
}

}  // namespace
