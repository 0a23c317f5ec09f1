// The D key's shell in a real terminal emulator: it starts on a cleared
// screen under the "Type EXIT" line, its prompt names the reader and the
// directory whatever the user's start-up files set, and it hands the
// reader screen back when it ends.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/program_files.hpp"
#include "support/program_test.hpp"
#include "support/programs.hpp"

namespace fs = std::filesystem;

namespace {

using namespace testing_pc;

struct ShellCase {
  const char* name;
  const char* shell;          // SHELL; COMSPEC is unset
  std::size_t start_files;    // start-up files of ours while it runs
};

void PrintTo(const ShellCase& c, std::ostream* os) { *os << c.name; }

class ShellE2e : public ProgramTest, public ::testing::WithParamInterface<ShellCase> {};

TEST_P(ShellE2e, ClearedScreenAndOurPrompt) {
  const ShellCase& c = GetParam();
  ASSERT_TRUE(fs::exists(c.shell)) << c.shell;
  // A home whose start-up file sets a prompt of its own.
  fs::create_directories(dir() / "home");
  fs::create_directories(dir() / "tmp");
  write_file(dir() / "home" / ".bashrc", "PS1=xxx\n");
  ASSERT_TRUE(write_packet(dir() / "MAIL.QZ1", kWelcomePacket));

  // The normal screen holds older output, as after a build.
  PtyTerminal::Options o;
  o.env = {"QUILLPAK_CFG=" + config().string(),
           "HOME=" + (dir() / "home").string(),
           "TMPDIR=" + (dir() / "tmp").string(),
           "SHELL=" + std::string(c.shell),
           "COMSPEC",
           "ENV",
           "HISTFILE=/dev/null"};
  o.cwd = dir().string();
  PtyTerminal t({"/bin/sh", "-c", "printf 'old build output %s\\n' 1 2 3 4 5; exec \"$0\"", quillpak_path()},
                o);
  ASSERT_TRUE(t.wait_for_text("OFF-LINE Mail Reader For")) << t.screen().text();
  t.send(keys::kSpace);
  ASSERT_TRUE(t.wait_for_text(" MAIN MENU ")) << t.screen().text();
  t.send(keys::kEnter);
  ASSERT_TRUE(t.wait_for_text("Select Packet to Read")) << t.screen().text();
  t.send(keys::kEnter);
  ASSERT_TRUE(t.wait_for_text("1/1: Welcome")) << t.screen().text();

  t.send("d");
  const std::string prompt = "Quillpak=> " + dir().string() + ">";
  ASSERT_TRUE(t.wait_for_text(prompt)) << t.screen().text();
  EXPECT_FALSE(t.screen().altscreen());
  EXPECT_EQ(t.screen().row_text(0), "Type EXIT<- to Return to Quillpak");
  EXPECT_EQ(t.screen().row_text(1), prompt);
  for (int r = 2; r < t.screen().rows(); ++r) EXPECT_EQ(t.screen().row_text(r), "") << "row " << r;
  EXPECT_FALSE(t.screen().contains("old build output")) << t.screen().text();
  EXPECT_FALSE(t.screen().contains("xxx")) << t.screen().text();
  EXPECT_EQ(listing(dir() / "tmp").size(), c.start_files);

  t.send("exit\r");
  ASSERT_TRUE(t.wait_until([&] { return t.screen().altscreen() && t.screen().contains("Welcome"); }))
      << t.screen().text();
  EXPECT_EQ(listing(dir() / "tmp").size(), 0u) << "no start-up file of ours left";
  t.send(keys::kEsc);
  ASSERT_TRUE(t.wait_for_text(" MAIN MENU ")) << t.screen().text();
}

const ShellCase kShells[] = {
    {"bash", "/bin/bash", 1},  // its start-up files replace the prompt; ours reads them first
    {"sh", "/bin/sh", 0},      // the prompt from the environment
};

INSTANTIATE_TEST_SUITE_P(Shells, ShellE2e, ::testing::ValuesIn(kShells),
                         [](const ::testing::TestParamInfo<ShellCase>& i) { return i.param.name; });

}  // namespace
