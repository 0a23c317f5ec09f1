// Long steps in a real terminal: a packet of hundreds of megabytes being
// extracted and a body of as many being rendered. Esc or Ctrl-C stops them
// with a notice and nothing of the packet left; a hang-up or a kill during
// the extraction leaves no temporary once the program has started again.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "reader/format/msg_header.hpp"
#include "support/archive_builder.hpp"
#include "support/files.hpp"
#include "support/program_files.hpp"
#include "support/program_test.hpp"
#include "tools/packet/packet_builder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace testing_pc;
using namespace std::chrono_literals;

constexpr std::uint64_t kMiB = 1 << 20;
constexpr auto kWait = 10s;
constexpr auto kLongWait = 60s;
// What the main menu's status line says of READ MESSAGES.
constexpr const char* kReadDesc = " Read Messages From A Bulletin Board System ";

const char kMessages[] = R"(
sub Harbour News
title: Tide tables
from: Harbour Master
date: 03/04/92 06:30
|High water at six.
end
)";

// A message file of one message whose body is about body_mib MiB of text
// lines, as a member written in pieces.
Entry big_message(std::uint64_t body_mib) {
  const std::string line = "A line of a long body, one of very many of the same kind.\r\n";
  const std::string start = "The Sysop\r\n12/31/91 09:00\r\n";
  const std::uint64_t lines = body_mib * kMiB / line.size();
  msg_header h{};
  std::snprintf(h.title, sizeof h.title, "Big");
  std::snprintf(h.sub_name, sizeof h.sub_name, "Main Board");
  h.body_length = static_cast<std::uint32_t>(start.size() + lines * line.size());
  h.msg_number = 1;
  h.msg_count = 1;
  const auto header = encode_header(h);
  return {.name = "tidepost.msg",
          .data = std::string(header.begin(), header.end()) + start,
          .repeated = line,
          .repeat = lines};
}

class LongSteps : public ProgramTest {
 protected:
  void SetUp() override {
    fs::create_directories(dir() / "packets");
    write_config((dir() / "packets").string() + "/", "Y", "");
  }
  fs::path packet() const { return dir() / "packets" / "MAIL.QZ1"; }

  // The messages, then 400 MiB of zeros: a second or more of extraction
  // from a packet of two megabytes, under the 1 GiB limit.
  void make_zero_packet() const {
    Entry zeros{.name = "zeros.dat", .repeated = std::string(kMiB, '\0'), .repeat = 400};
    ASSERT_TRUE(
        write_archive(packet(), Format::zip_fast, {{"tidepost.msg", messages()}, zeros}));
  }
  static std::string messages() {
    return packet::message_file(packet::parse_description(kMessages));
  }

  // The program from its start to the packet list's Enter.
  std::unique_ptr<PtyTerminal> start_reading(std::vector<std::string> env = {}) const {
    PtyTerminal::Options o;
    o.env = std::move(env);
    // A lone Esc counts once the escape delay has passed; at its default a
    // fast machine ends these steps first.
    o.env.push_back("ESCDELAY=10");
    auto t = start({}, o);
    EXPECT_TRUE(t->started());
    EXPECT_TRUE(t->wait_for_text("OFF-LINE Mail Reader For", kWait)) << t->screen().text();
    t->send(keys::kSpace);
    EXPECT_TRUE(t->wait_for_text(kReadDesc, kWait)) << t->screen().text();
    t->send(keys::kEnter);
    EXPECT_TRUE(t->wait_for_text(" Select Packet to Read/ ESC to Abort ", kWait))
        << t->screen().text();
    t->send(keys::kEnter);
    return t;
  }

  // The names in the program's directory but its configuration and the
  // packet directory.
  std::vector<std::string> left_behind() const {
    std::vector<std::string> names;
    for (const std::string& n : listing(dir())) {
      if (n != "quillpak.cfg" && n != "packets") names.push_back(n);
    }
    return names;
  }
  std::vector<std::string> temporaries() const {
    std::vector<std::string> names;
    for (const std::string& n : listing(dir())) {
      if (n.rfind(".quillpak-", 0) == 0) names.push_back(n);
    }
    return names;
  }
  // Pumps the terminal until an extraction's temporary is there: the
  // extraction is under way.
  bool wait_for_temporary(PtyTerminal& t) const {
    return t.wait_until([&] { return !temporaries().empty(); }, kWait);
  }
};

TEST_F(LongSteps, EscOrCtrlCStopsTheExtraction) {
  make_zero_packet();
  const std::string packet_bytes = read_file(packet());
  for (const std::string_view key : {keys::kEsc, keys::kCtrlC}) {
    SCOPED_TRACE(key == keys::kEsc ? "Esc" : "Ctrl-C");
    auto t = start_reading();
    ASSERT_TRUE(wait_for_temporary(*t)) << "the extraction runs";
    EXPECT_TRUE(t->wait_for_text(" EXTRACTING PACKET.. PLEASE WAIT ", kWait))
        << t->screen().text();
    t->send(key);
    ASSERT_TRUE(t->wait_for_text(" EXTRACTION CANCELLED ", kWait)) << t->screen().text();
    EXPECT_EQ(left_behind(), std::vector<std::string>{}) << "nothing of the packet is left";
    t->send(keys::kSpace);
    EXPECT_TRUE(t->wait_for_text(kReadDesc, kWait)) << t->screen().text();
    EXPECT_EQ(read_file(packet()), packet_bytes) << "the packet stays";
  }
}

TEST_F(LongSteps, AHangUpOrAKillDuringTheExtractionLeavesNoTemporary) {
  make_zero_packet();
  {
    auto t = start_reading();
    ASSERT_TRUE(wait_for_temporary(*t));
    t->kill(SIGHUP);
    const std::optional<int> status = t->wait_exit(kWait);
    ASSERT_TRUE(status);
    EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == SIGHUP) << *status;
    EXPECT_EQ(temporaries(), std::vector<std::string>{});
    EXPECT_FALSE(fs::exists(dir() / "zeros.dat")) << "the extraction did not end";
  }
  {
    auto t = start_reading();
    ASSERT_TRUE(wait_for_temporary(*t));
    t->kill(SIGKILL);
    ASSERT_TRUE(t->wait_exit(kWait));
    EXPECT_FALSE(temporaries().empty()) << "nothing ran at the kill";
  }
  auto t = start({});
  ASSERT_TRUE(t->wait_for_text("OFF-LINE Mail Reader For", kWait)) << t->screen().text();
  EXPECT_EQ(temporaries(), std::vector<std::string>{}) << "swept at the start";
}

// 96 MiB of text in a packet of about a megabyte: most of a second of
// rendering after the hint (tens of seconds under the sanitizers), stopped
// at Esc.
TEST_F(LongSteps, EscStopsALongRendering) {
  ASSERT_TRUE(write_archive(packet(), Format::zip_fast, {big_message(96)}));
  auto t = start_reading();
  // Extracting 96 MiB takes seconds under the sanitizers, more on a loaded
  // machine: the wait is a bound, not a measure.
  ASSERT_TRUE(t->wait_until(
      [&] { return t->screen().row_text(24).find("Extracting Message To Window") !=
                   std::string::npos; },
      kLongWait))
      << t->screen().text();
  t->send(keys::kEsc);
  ASSERT_TRUE(t->wait_for_text(" MESSAGE DISPLAY CANCELLED ", kWait)) << t->screen().text();
  t->send(keys::kSpace);
  EXPECT_TRUE(t->wait_for_text(kReadDesc, kWait)) << t->screen().text();
  EXPECT_TRUE(fs::exists(packet())) << "not read to the end: kept";
}

}  // namespace
