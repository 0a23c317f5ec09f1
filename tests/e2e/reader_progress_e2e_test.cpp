// A body that takes long to render: the hint the reader paints for the wait
// reaches the terminal before the body's own screen does.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "support/program_test.hpp"

namespace fs = std::filesystem;

namespace {

using namespace std::chrono_literals;
using namespace testing_pc;

constexpr auto kWait = 30s;

// 60,000 rows, fewer than the window keeps, with 500 bytes never shown on
// each (about 33 MB of body): rendering it takes far longer than a frame
// interval, however fast the machine.
std::string huge_message() {
  const std::string hidden(500, '\x01');
  std::string d = "sub Big Board\ntitle: Huge\nfrom: The Sysop\ndate: 12/31/91 09:00\n";
  for (int i = 0; i < 60000; ++i) {
    d += "|line " + std::to_string(i) + hidden + " of a body that goes on and on and on\n";
  }
  return d + "end\n";
}

class ReaderProgress : public ProgramTest {};

TEST_F(ReaderProgress, TheHintOfALongRenderIsSentBeforeTheBody) {
  fs::create_directories(dir() / "packets");
  ASSERT_TRUE(write_packet(dir() / "packets" / "BIG.QZ1", huge_message()));
  write_config((dir() / "packets").string() + "/", "N", "true %1");
  auto t = start();
  ASSERT_TRUE(t->wait_for_text("OFF-LINE Mail Reader For", kWait)) << t->screen().text();
  t->send(keys::kSpace);
  ASSERT_TRUE(t->wait_for_text(" MAIN MENU ", kWait));
  t->send(keys::kEnter);
  ASSERT_TRUE(t->wait_for_text("BIG.QZ1", kWait)) << t->screen().text();
  t->pump(50);
  t->mark();
  t->send(keys::kEnter);
  ASSERT_TRUE(t->wait_for_text("Use Arrow Keys To Scroll", kWait)) << t->screen().text();
  const std::string& out = t->output_since_mark();
  const std::size_t hint = out.find("Extracting Message To Window");
  ASSERT_NE(hint, std::string::npos) << "the hint was never sent";
  EXPECT_LT(hint, out.find("Use Arrow Keys To Scroll"));
  EXPECT_TRUE(t->screen().contains("line 0 of a body")) << t->screen().text();
}

}  // namespace
