// READ MESSAGES inside tmux, in an 80 x 25 pane and in the 80 x 24 pane that
// an 80 x 25 window leaves: menu, packet list, a message, the lists, help,
// ESC, exit.
#include <gtest/gtest.h>

#include <filesystem>
#include <string_view>
#include <thread>

#include "support/program_files.hpp"
#include "support/programs.hpp"
#include "support/scratch_dir.hpp"
#include "support/tmux_session.hpp"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using namespace testing_pc;

constexpr auto kWait = 10s;

const char kPacket[] = R"(
sub Main Board
title: Welcome to tmux
from: The Sysop
date: 12/31/91 09:00
|Seen through a multiplexer.
end

sub Chat
title: Second sub
from: Someone
date: 01/02/92 10:00
|Hello.
end
)";

class ReaderTmux : public ::testing::TestWithParam<int> {};

// Until the pane no longer shows text: a list or box has closed.
bool wait_gone(const TmuxSession& tmux, std::string_view text) {
  const auto end = std::chrono::steady_clock::now() + kWait;
  while (std::chrono::steady_clock::now() < end) {
    if (tmux.capture().find(text) == std::string::npos) return true;
    std::this_thread::sleep_for(20ms);
  }
  return false;
}

INSTANTIATE_TEST_SUITE_P(Panes, ReaderTmux, ::testing::Values(25, 24),
                         [](const ::testing::TestParamInfo<int>& p) {
                           return "Rows" + std::to_string(p.param);
                         });

TEST_P(ReaderTmux, MenuPacketMessageListsHelpAndOut) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  const ScratchDir dir("quillpak-reader-tmux");
  fs::create_directories(dir / "packets");
  ASSERT_TRUE(write_packet(dir / "packets" / "KELP.QZ1", kPacket));
  write_config_file(dir / "quillpak.cfg", (dir / "packets").string() + "/", "N", "");

  // The shell stays a while after the program, so that the pane can be read.
  const std::string command = "cd '" + dir.path().string() + "' && QUILLPAK_CFG='" +
                              (dir / "quillpak.cfg").string() + "' '" + quillpak_path() +
                              "'; echo \"exit status $?\"; sleep 30";
  {
    TmuxSession tmux(command, 80, GetParam());
    ASSERT_TRUE(tmux.started());
    ASSERT_TRUE(tmux.wait_for_text("OFF-LINE Mail Reader For", kWait)) << tmux.capture();
    tmux.send_keys({"Space"});
    ASSERT_TRUE(tmux.wait_for_text(" Read Messages From A Bulletin Board System ", kWait))
        << tmux.capture();
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_text("*KELP.QZ1", kWait)) << tmux.capture();
    EXPECT_NE(tmux.capture().find("Select Packet to Read/ ESC to Abort"), std::string::npos);
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_text("1/1: Welcome to tmux", kWait)) << tmux.capture();
    const std::string pane = tmux.capture();
    EXPECT_NE(pane.find("Sub Name: Main Board"), std::string::npos) << pane;
    EXPECT_NE(pane.find("Seen through a multiplexer."), std::string::npos) << pane;
    EXPECT_NE(pane.find("Use Arrow Keys To Scroll"), std::string::npos) << "the hint line stays" << pane;
    EXPECT_NE(pane.find("╔"), std::string::npos) << "CP437 frames as box drawing";
    // The sub list and back; the title list and back; the help box and back.
    tmux.send_keys({"F1"});
    ASSERT_TRUE(tmux.wait_for_text("Chat", kWait)) << tmux.capture();
    EXPECT_NE(tmux.capture().find("ESC or Q to Exit"), std::string::npos) << tmux.capture();
    tmux.send_keys({"Escape"});
    ASSERT_TRUE(wait_gone(tmux, "ESC or Q to Exit")) << tmux.capture();
    tmux.send_keys({"F2"});
    ASSERT_TRUE(tmux.wait_for_text("ESC or Q to Exit", kWait)) << tmux.capture();
    EXPECT_NE(tmux.capture().find("Welcome to tmux"), std::string::npos) << tmux.capture();
    tmux.send_keys({"Escape"});
    ASSERT_TRUE(wait_gone(tmux, "ESC or Q to Exit")) << tmux.capture();
    tmux.send_keys({"h"});
    ASSERT_TRUE(tmux.wait_for_text(" Quillpak HELP ", kWait)) << tmux.capture();
    EXPECT_NE(tmux.capture().find(" ANY KEY TO RETURN "), std::string::npos) << tmux.capture();
    tmux.send_keys({"x"});
    ASSERT_TRUE(wait_gone(tmux, " Quillpak HELP ")) << tmux.capture();
    // Space: the next sub, its message in full.
    tmux.send_keys({"Space"});
    ASSERT_TRUE(tmux.wait_for_text("Sub Name: Chat", kWait)) << tmux.capture();
    EXPECT_NE(tmux.capture().find("Hello."), std::string::npos) << tmux.capture();
    tmux.send_keys({"Escape"});
    ASSERT_TRUE(tmux.wait_for_text(" MAIN MENU ", kWait)) << tmux.capture();
    tmux.send_keys({"Right"});
    ASSERT_TRUE(tmux.wait_for_text(" Quit Quillpak To DOS ", kWait)) << tmux.capture();
    tmux.send_keys({"Enter"});
    ASSERT_TRUE(tmux.wait_for_text("exit status 0", kWait)) << tmux.capture();
    EXPECT_NE(tmux.capture().find("Thanks for using Quillpak."), std::string::npos) << tmux.capture();
  }
}

}  // namespace
