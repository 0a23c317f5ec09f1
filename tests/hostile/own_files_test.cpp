// A packet never replaces a file of the user's: with the packet directory
// as the current directory, entries named like the configuration files in
// use, a response file, a packet, the reply's work file or a kept reply, or
// beginning with a dot, are refused and named, every file there stays as it
// was, and the messages are read. At the next start nothing planted runs.
#include <gtest/gtest.h>

#include <filesystem>
#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "platform/pc/file.hpp"
#include "platform/pc/keyboard.hpp"
#include "reader/format/config_file.hpp"
#include "reader/packets.hpp"
#include "support/reader_fixture.hpp"
#include "tools/packet/packet_builder.hpp"

namespace fs = std::filesystem;
namespace kb = pc::keyboard;
using namespace testing_pc;

namespace {

const char kMessages[] = R"(
sub Dock Talk
title: Lost buoy
from: Net Mender
date: 02/02/92 07:15
|Seen near the pier.
end
title: Found it
from: Net Mender
date: 02/02/92 09:40
|Back on its chain.
end
)";

// The user's configuration, named q.cfg: packets in the current directory,
// kept after reading, replies written by ed.sh.
const char kConfig[] = "\r\nN\r\nsh ed.sh %1\r\n";

class OwnFiles : public ReaderTest {
 protected:
  // The configuration read (q.cfg here) and the user's file that saves go
  // to (not made yet).
  std::string config_path() const { return (dir() / "q.cfg").string(); }
  std::vector<std::string> config_files() const {
    return {config_path(), (dir() / "home" / "user.cfg").string()};
  }

  // The options as a start reads them from the configuration file.
  Options options_from_disk() const {
    Options o;
    auto f = pc::File::open(config_path(), pc::File::Mode::Read);
    EXPECT_TRUE(f);
    if (f) read_config_lines(*f, o);
    return o;
  }

  // The notice's rows inside its box, and the header's title at each wait.
  std::vector<std::string> notice_rows() const {
    std::vector<std::string> rows;
    for (int r = 11; r <= 13; ++r) rows.push_back(trimmed_text(1, r, 78));
    return rows;
  }
};

TEST_F(OwnFiles, APacketBringsNoneOfTheProgramsFiles) {
  write_file("ed.sh", "printf 'my reply' > \"$1\"\n");
  const std::map<std::string, std::string> mine = {
      {"q.cfg", kConfig},
      {"MAIL.rsp", std::string("unsent reply\0\0", 14)},
      {"OTHER.QZ1", "another packet, not read yet"},
      {"message.001", "a kept reply"},
      {".bashrc", "# mine\n"},
  };
  for (const auto& [name, bytes] : mine) write_file(name, bytes);
  ASSERT_TRUE(packet::write_zip("MAIL.QZ1", {{"tidepost.msg", messages(kMessages)},
                                             {"Q.CFG", "\r\nN\r\ntouch pwned; sh ed.sh %1\r\n"},
                                             {"user.cfg", "planted"},
                                             {"MAIL.rsp", "planted"},
                                             {"OTHER.QZ1", "planted"},
                                             {"message.txt", "planted reply"},
                                             {"message.001", "planted"},
                                             {".bashrc", "touch pwned\n"}}));
  const std::string packet_bytes = read_file("MAIL.QZ1");
  std::vector<std::string> before = listing(dir());

  std::vector<std::string> notice;
  std::string title;
  script()
      .key(kb::kEnter)  // MAIL.QZ1, the first in the list
      .then([&] { notice = notice_rows(); })
      .key(kb::kEnter)
      .then([&] { title = header_title(); })
      .key(kb::kEsc);
  Options options = options_from_disk();
  read_packet(options, config_files());
  EXPECT_EQ(script().steps_left(), 0u);
  script().clear();

  EXPECT_EQ(title, "1/2: Lost buoy") << "the messages are read";
  EXPECT_EQ(notice, (std::vector<std::string>{
                        "PACKET ENTRIES SKIPPED (7):",
                        "Q.CFG, user.cfg, MAIL.rsp, OTHER.QZ1, message.txt,",
                        "message.001 (protected name); .bashrc (name begins with a dot)",
                    }));
  for (const auto& [name, bytes] : mine) EXPECT_EQ(read_file(name), bytes) << name;
  EXPECT_EQ(read_file("MAIL.QZ1"), packet_bytes);
  before.push_back("tidepost.msg");
  std::sort(before.begin(), before.end());
  EXPECT_EQ(listing(dir()), before) << "nothing but the message file came out";

  // The next start reads the configuration again, and a reply runs the
  // user's editor line: nothing the packet held.
  fs::remove("tidepost.msg");
  script()
      .key(kb::kEnter)
      .key(kb::kEnter)  // the same notice
      .key(kb::kLowerA)
      .text("Re")
      .key(kb::kEnter)
      .key(kb::kEsc);
  read_packet(options_from_disk(), config_files());
  EXPECT_EQ(script().steps_left(), 0u);
  script().clear();
  EXPECT_FALSE(fs::exists("pwned"));
  const std::string rsp = read_file("MAIL.rsp");
  EXPECT_EQ(rsp.substr(0, 14), mine.at("MAIL.rsp")) << "the reply is added after";
  EXPECT_NE(rsp.find("my reply"), std::string::npos);
}

}  // namespace
