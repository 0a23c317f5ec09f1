// The probe inside tmux: keys typed through tmux arrive, glyphs and colours
// show in the pane.
#include <gtest/gtest.h>

#include "support/programs.hpp"
#include "support/tmux_session.hpp"

namespace {

using testing_pc::TmuxSession;

TEST(TmuxSmoke, KeysArriveAndGlyphsShow) {
  if (!TmuxSession::available()) GTEST_SKIP() << "tmux is not installed";
  // The shell stays a while after the probe, so that the pane can be read.
  TmuxSession tmux(testing_pc::probe_path() + "; sleep 30");
  ASSERT_TRUE(tmux.started());
  ASSERT_TRUE(tmux.wait_for_text("KEY ---- #0")) << tmux.capture();

  // The first rows of the glyph block.
  const std::string pane = tmux.capture();
  EXPECT_NE(pane.find(" ☺☻♥♦♣♠•◘○◙♂♀♪♫☼"), std::string::npos) << pane;
  EXPECT_NE(pane.find("░▒▓│┤╡╢╖╕╣║╗╝╜╛┐"), std::string::npos) << pane;

  tmux.send_keys({"q"});
  EXPECT_TRUE(tmux.wait_for_text("KEY 1071 #1")) << tmux.capture();
  tmux.send_keys({"F1"});
  EXPECT_TRUE(tmux.wait_for_text("KEY 3B00 #2")) << tmux.capture();
  tmux.send_keys({"Home"});
  EXPECT_TRUE(tmux.wait_for_text("KEY 4700 #3")) << tmux.capture();
  tmux.send_keys({"KP+"});
  EXPECT_TRUE(tmux.wait_for_text("KEY 4E2B #4")) << tmux.capture();
  tmux.send_keys({"M-a"});
  EXPECT_TRUE(tmux.wait_for_text("KEY 1E00 #5")) << tmux.capture();

  // Colours: the attribute block's blue background (SGR 44) is in the pane.
  EXPECT_NE(tmux.capture(true).find("44m"), std::string::npos);

  // Ctrl+Q: the probe ends with its farewell on the normal screen.
  tmux.send_keys({"C-q"});
  EXPECT_TRUE(tmux.wait_for_text("probe: bye")) << tmux.capture();
  EXPECT_EQ(tmux.capture().find("KEY"), std::string::npos) << tmux.capture();
}

}  // namespace
