// READ MESSAGES inside tmux: menu, packet list, a message, ESC, exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include "support/programs.hpp"
#include "support/tmux_session.hpp"
#include "tools/packet/packet_builder.hpp"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using testing_pc::TmuxSession;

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
  const fs::path dir = fs::temp_directory_path() / ("quillpak-reader-tmux-" + std::to_string(getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "packets");
  ASSERT_TRUE(packet::write_zip((dir / "packets" / "KELP.QZ1").string(),
                                {{"tidepost.msg", packet::message_file(packet::parse_description(kPacket))}}));
  std::ofstream(dir / "quillpak.cfg", std::ios::binary)
      << (dir / "packets").string() << "/\r\nN\r\n\r\n";

  // The shell stays a while after the program, so that the pane can be read.
  const std::string command = "cd '" + dir.string() + "' && QUILLPAK_CFG='" +
                              (dir / "quillpak.cfg").string() + "' '" + testing_pc::quillpak_path() +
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
  fs::remove_all(dir);
}

}  // namespace
