// Ctrl-Z from the terminal: the probe stops as a job does, with the terminal
// as it found it, and comes back whole when it is continued. The probe runs
// as a job of its own small shell (--job), which reports what waitpid saw.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "probe_session.hpp"

namespace e2e {
namespace {

namespace fs = std::filesystem;
constexpr const char* kCtrlZ = "\x1a";

std::string read_report(const fs::path& path) {
  std::ifstream in(path);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

class ProbeSuspend : public testing::Test {
 protected:
  void TearDown() override { fs::remove(report_); }

  bool reported(ProbeSession& probe, const std::string& line) {
    return probe.term().wait_until([&] { return read_report(report_).find(line + "\n") != std::string::npos; });
  }
  pid_t job_pid() { return static_cast<pid_t>(std::stol(read_report(report_).substr(4))); }

  fs::path report_ = fs::temp_directory_path() / ("quillpak-job-" + std::to_string(::getpid()));
};

TEST_F(ProbeSuspend, CtrlZStopsWithTheTerminalRestoredAndContinueRepaints) {
  ProbeSession probe({}, {"--job", report_.string()});
  ASSERT_TRUE(probe.ready());
  EXPECT_EQ(probe.key("q"), "1071");
  probe.term().pump(50);
  const std::string shown = probe.screen().text();

  probe.term().send(kCtrlZ);
  ASSERT_TRUE(reported(probe, "stopped " + std::to_string(SIGTSTP))) << read_report(report_);
  probe.term().pump(100);
  const termios m = probe.term().modes();
  EXPECT_TRUE(m.c_lflag & ICANON) << "cooked mode";
  EXPECT_TRUE(m.c_lflag & ECHO);
  EXPECT_TRUE(m.c_lflag & ISIG);
  EXPECT_FALSE(probe.screen().altscreen()) << "the normal screen";
  EXPECT_EQ(probe.screen().mouse_mode(), 0);
  EXPECT_TRUE(probe.screen().cursor().visible);

  ASSERT_EQ(::kill(job_pid(), SIGCONT), 0);
  ASSERT_TRUE(reported(probe, "continued")) << read_report(report_);
  ASSERT_TRUE(probe.term().wait_until([&] { return probe.screen().altscreen() && probe.screen().text() == shown; }))
      << probe.screen().text();
  EXPECT_FALSE(probe.term().modes().c_lflag & ICANON) << "raw again";
  EXPECT_EQ(probe.screen().mouse_mode(), 3);
  EXPECT_EQ(probe.key("w"), "1177") << "Ctrl-Z was no key: this is the second";
  EXPECT_NE(probe.key_line().find("#2"), std::string::npos) << probe.key_line();

  probe.term().send(kCtrlQ);
  const auto status = probe.term().wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  EXPECT_NE(read_report(report_).find("exited 0\n"), std::string::npos) << read_report(report_);
}

// Started as the session leader (no shell that could continue it), the
// probe does not stop: Ctrl-Z does nothing and is no key either.
TEST_F(ProbeSuspend, WithoutAShellCtrlZDoesNothing) {
  ProbeSession probe;
  ASSERT_TRUE(probe.ready());
  probe.term().pump(50);
  probe.term().mark();
  probe.term().send(kCtrlZ);
  EXPECT_EQ(probe.key("q"), "1071");
  EXPECT_NE(probe.key_line().find("#1"), std::string::npos) << probe.key_line();
  EXPECT_TRUE(probe.screen().altscreen());
  EXPECT_EQ(probe.term().output_since_mark().find("\x1b[?1049l"), std::string::npos) << "the screen stayed up";
}

}  // namespace
}  // namespace e2e
