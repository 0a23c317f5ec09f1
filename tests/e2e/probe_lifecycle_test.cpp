// The terminal the probe leaves behind: after a normal exit and after every
// signal that ends it, around a child program, and stderr kept off the
// screen.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include "probe_session.hpp"
#include "support/files.hpp"
#include "support/programs.hpp"
#include "support/scratch_dir.hpp"

namespace e2e {
namespace {

void expect_restored(PtyTerminal& t) {
  const termios m = t.modes();
  EXPECT_TRUE(m.c_lflag & ICANON) << "cooked mode";
  EXPECT_TRUE(m.c_lflag & ECHO) << "echo";
  EXPECT_TRUE(m.c_lflag & ISIG);
  EXPECT_TRUE(t.screen().cursor().visible);
  EXPECT_FALSE(t.screen().altscreen()) << "normal screen";
  EXPECT_EQ(t.screen().mouse_mode(), 0) << "mouse reporting off";
}

TEST(ProbeLifecycle, NormalExitRestoresTheTerminalAndSaysFarewell) {
  ProbeSession probe;
  ASSERT_TRUE(probe.ready());
  EXPECT_TRUE(probe.screen().altscreen());
  EXPECT_FALSE(probe.term().modes().c_lflag & ICANON) << "raw while the screen is up";
  probe.term().send(kCtrlQ);
  const auto status = probe.term().wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status));
  EXPECT_EQ(WEXITSTATUS(*status), 0);
  expect_restored(probe.term());
  EXPECT_TRUE(probe.screen().contains("probe: bye")) << probe.screen().text();
  EXPECT_FALSE(probe.screen().contains("KEY")) << "the probe's screen is gone";
}

class ProbeSignals : public testing::TestWithParam<int> {};

TEST_P(ProbeSignals, SignalRestoresTheTerminalAndEndsByThatSignal) {
  const int sig = GetParam();
  ProbeSession probe({}, {"--crash"});
  ASSERT_TRUE(probe.ready());
  if (sig == SIGSEGV) {
    probe.term().send(kCtrlS);
  } else {
    probe.term().kill(sig);
  }
  const auto status = probe.term().wait_exit();
  ASSERT_TRUE(status.has_value());
  ASSERT_TRUE(WIFSIGNALED(*status)) << "status " << *status;
  EXPECT_EQ(WTERMSIG(*status), sig);
  expect_restored(probe.term());
}

INSTANTIATE_TEST_SUITE_P(Signals, ProbeSignals, testing::Values(SIGTERM, SIGINT, SIGHUP, SIGSEGV),
                         [](const testing::TestParamInfo<int>& p) {
                           return std::string(sigabbrev_np(p.param));
                         });

TEST(ProbeLifecycle, ChildGetsACookedTerminalAndTheScreenComesBack) {
  const testing_pc::ScratchDir dir("quillpak-e2e");
  const std::string out = (dir / "stty").string();
  ProbeSession probe({}, {"--child", "stty -a > " + out + "; echo child was here"});
  ASSERT_TRUE(probe.ready());
  EXPECT_EQ(probe.key(kCtrlR), "1312");  // the key line shows once the child is done
  ASSERT_TRUE(probe.term().wait_for_text("CHILD status 0")) << probe.screen().text();

  const std::string modes = testing_pc::read_file(out);
  EXPECT_NE(modes.find(" icanon"), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-icanon"), std::string::npos) << modes;
  EXPECT_NE(modes.find(" echo "), std::string::npos) << modes;
  EXPECT_EQ(modes.find("-echo "), std::string::npos) << modes;

  // Back: raw, our screen repainted in full, mouse on again.
  EXPECT_TRUE(probe.screen().altscreen());
  EXPECT_FALSE(probe.term().modes().c_lflag & ICANON);
  EXPECT_EQ(probe.screen().cell(1, 0).text, "\u263A");
  EXPECT_EQ(probe.screen().mouse_mode(), 3);
  EXPECT_EQ(probe.key("q"), "1071");
}

TEST(ProbeLifecycle, StderrShowsAfterExitNotOnTheScreen) {
  ProbeSession probe;
  ASSERT_TRUE(probe.ready());
  EXPECT_EQ(probe.key(kCtrlE), "1205");
  probe.term().pump(100);
  EXPECT_FALSE(probe.screen().contains("a line for stderr")) << probe.screen().text();
  probe.term().send(kCtrlQ);
  ASSERT_TRUE(probe.term().wait_exit().has_value());
  EXPECT_TRUE(probe.screen().contains("probe: a line for stderr")) << probe.screen().text();
  EXPECT_TRUE(probe.screen().contains("probe: bye"));
}

TEST(ProbeLifecycle, StderrCapturedBeforeACrashShowsToo) {
  ProbeSession probe({}, {"--crash"});
  ASSERT_TRUE(probe.ready());
  EXPECT_EQ(probe.key(kCtrlE), "1205");
  probe.term().send(kCtrlS);
  const auto status = probe.term().wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFSIGNALED(*status));
  EXPECT_TRUE(probe.screen().contains("probe: a line for stderr")) << probe.screen().text();
}

TEST(ProbeLifecycle, SuspendAndResumeFromAShell) {
  // The probe as a job of an interactive shell, so that it can stop.
  PtyTerminal::Options o;
  o.env = {"PS1=READY$ ", "HISTFILE=/dev/null"};
  PtyTerminal shell({"/bin/bash", "--norc", "--noprofile", "-i"}, o);
  ASSERT_TRUE(shell.wait_for_text("READY$")) << shell.screen().text();
  shell.send(testing_pc::probe_path() + "\r");
  ASSERT_TRUE(shell.wait_for_text("KEY ---- #0")) << shell.screen().text();
  const pid_t job = shell.foreground_group();
  ASSERT_GT(job, 0);

  ::kill(-job, SIGTSTP);
  ASSERT_TRUE(shell.wait_for_text("Stopped")) << shell.screen().text();
  EXPECT_FALSE(shell.screen().altscreen());
  EXPECT_EQ(shell.screen().mouse_mode(), 0);
  EXPECT_TRUE(shell.screen().cursor().visible);

  shell.send("fg\r");
  ASSERT_TRUE(shell.wait_until([&] { return shell.screen().altscreen() && shell.screen().contains("KEY ---- #0"); }))
      << shell.screen().text();
  EXPECT_EQ(shell.screen().mouse_mode(), 3);
  shell.send("q");
  EXPECT_TRUE(shell.wait_for_text("KEY 1071 #1")) << "raw again: a key without Enter";
  shell.send(kCtrlQ);
  EXPECT_TRUE(shell.wait_for_text("probe: bye"));
  shell.send("exit\r");
  EXPECT_TRUE(shell.wait_exit().has_value());
}

}  // namespace
}  // namespace e2e
