// READ MESSAGES inside tmux: menu, packet list, a message, ESC, exit.
#include <gtest/gtest.h>

#include <filesystem>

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
)";

TEST(ReaderTmux, MenuPacketMessageAndOut) {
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
    TmuxSession tmux(command);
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
    EXPECT_NE(pane.find("╔"), std::string::npos) << "CP437 frames as box drawing";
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
