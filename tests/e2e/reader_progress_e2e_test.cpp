// A body that takes long to render: the hint the reader paints for the wait
// reaches the terminal before the body's own screen does.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "support/pty_terminal.hpp"
#include "tools/packet/packet_builder.hpp"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using testing_pc::PtyTerminal;

constexpr auto kWait = 30s;

// About 3 MB of body: rendering it takes far longer than a frame interval.
std::string huge_message() {
  std::string d = "sub Big Board\ntitle: Huge\nfrom: The Sysop\ndate: 12/31/91 09:00\n";
  for (int i = 0; i < 60000; ++i) d += "|line " + std::to_string(i) + " of a body that goes on and on and on\n";
  return d + "end\n";
}

TEST(ReaderProgress, TheHintOfALongRenderIsSentBeforeTheBody) {
  const fs::path dir = fs::temp_directory_path() / ("quillpak-progress-" + std::to_string(::getpid()));
  fs::remove_all(dir);
  fs::create_directories(dir / "packets");
  ASSERT_TRUE(packet::write_zip((dir / "packets" / "BIG.QZ1").string(),
                                {{"tidepost.msg", packet::message_file(packet::parse_description(huge_message()))}}));
  std::ofstream(dir / "quillpak.cfg", std::ios::binary) << (dir / "packets").string() << "/\r\nN\r\ntrue %1\r\n";

  PtyTerminal::Options o;
  o.env = {"QUILLPAK_CFG=" + (dir / "quillpak.cfg").string()};
  const std::string cmd = "cd '" + dir.string() + "' && exec '" + std::string(QUILLPAK_BUILD_DIR) + "/quillpak'";
  PtyTerminal t({"/bin/sh", "-c", cmd}, o);
  ASSERT_TRUE(t.wait_for_text("OFF-LINE Mail Reader For", kWait)) << t.screen().text();
  t.send(" ");
  ASSERT_TRUE(t.wait_for_text(" MAIN MENU ", kWait));
  t.send("\r");
  ASSERT_TRUE(t.wait_for_text("BIG.QZ1", kWait)) << t.screen().text();
  t.pump(50);
  t.mark();
  t.send("\r");
  ASSERT_TRUE(t.wait_for_text("Use Arrow Keys To Scroll", kWait)) << t.screen().text();
  const std::string& out = t.output_since_mark();
  const std::size_t hint = out.find("Extracting Message To Window");
  ASSERT_NE(hint, std::string::npos) << "the hint was never sent";
  EXPECT_LT(hint, out.find("Use Arrow Keys To Scroll"));
  EXPECT_TRUE(t.screen().contains("line 0 of a body")) << t.screen().text();
  fs::remove_all(dir);
}

}  // namespace
