// The exit clean-up: what is registered goes, from a signal handler too;
// what was dropped stays; the child's whole group is killed.
#include "platform/pc/exit_cleanup.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "platform/pc/process.hpp"
#include "support/scratch_dir.hpp"

namespace fs = std::filesystem;

namespace {

class ExitCleanup : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = open(root_.path().c_str(), O_RDONLY | O_DIRECTORY);
    ASSERT_GE(dir_, 0);
  }
  void TearDown() override {
    pc::run_exit_cleanup();  // forget whatever a failed case left registered
    close(dir_);
  }
  void touch(const std::string& name) { std::ofstream(root_ / name) << "x"; }
  bool exists(const std::string& name) const {
    return fs::exists(fs::symlink_status(root_ / name));
  }

  testing_pc::ScratchDir root_{"qp-cleanup"};
  int dir_ = -1;
};

TEST_F(ExitCleanup, RegisteredPathsGoAndDroppedOnesStay) {
  fs::create_directory(root_ / "private");
  const int private_fd = open((root_ / "private").c_str(), O_RDONLY | O_DIRECTORY);
  ASSERT_GE(private_fd, 0);
  touch("a.part");
  touch("kept.part");
  touch("private/member");
  pc::CleanupPath dir(dir_, "private", pc::CleanupKind::directory);  // registered first, goes last
  pc::CleanupPath a(dir_, "a.part", pc::CleanupKind::file);
  pc::CleanupPath kept(dir_, "kept.part", pc::CleanupKind::file);
  pc::CleanupPath member(private_fd, "member", pc::CleanupKind::file);
  kept.drop();

  pc::run_exit_cleanup();
  EXPECT_FALSE(exists("a.part"));
  EXPECT_FALSE(exists("private")) << "removed after the files in it";
  EXPECT_TRUE(exists("kept.part"));

  touch("a.part");
  pc::run_exit_cleanup();
  EXPECT_TRUE(exists("a.part")) << "a second run has nothing left to do";
  close(private_fd);
}

TEST_F(ExitCleanup, ATableFullOrANameTooLongIsRefused) {
  std::vector<pc::CleanupPath> held;
  for (std::size_t i = 0; i < pc::kCleanupSlots; ++i) {
    held.emplace_back(dir_, "f" + std::to_string(i), pc::CleanupKind::file);
  }
  EXPECT_EQ(pc::add_cleanup_path(dir_, "one.more", pc::CleanupKind::file), -1);
  held.pop_back();  // a slot free again
  const int slot = pc::add_cleanup_path(dir_, "one.more", pc::CleanupKind::file);
  EXPECT_GE(slot, 0);
  pc::drop_cleanup_path(slot);
  held.clear();
  EXPECT_EQ(pc::add_cleanup_path(dir_, std::string(pc::kCleanupNameBytes + 1, 'n'),
                                 pc::CleanupKind::file),
            -1);
  EXPECT_EQ(pc::add_cleanup_path(dir_, "", pc::CleanupKind::file), -1);
}

// A group leader and a grandchild in its group, as the unzip program is
// started: both die. Each holds the write end of a pipe, which reads as
// ended once both are gone.
TEST_F(ExitCleanup, TheChildGroupIsKilled) {
  int ready[2], alive[2];
  ASSERT_EQ(pipe(ready), 0);
  ASSERT_EQ(pipe(alive), 0);
  const pid_t leader = fork();
  ASSERT_GE(leader, 0);
  if (leader == 0) {
    close(ready[0]);
    close(alive[0]);
    setsid();
    if (fork() == 0) {
      if (write(ready[1], "g", 1) != 1) _exit(1);
      for (;;) pause();
    }
    for (;;) pause();
  }
  close(ready[1]);
  close(alive[1]);
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1) << "the grandchild runs";
  close(ready[0]);
  pc::set_cleanup_child_group(leader);
  pc::run_exit_cleanup();
  int status = 0;
  ASSERT_EQ(waitpid(leader, &status, 0), leader);
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  pollfd p{alive[0], POLLIN, 0};
  ASSERT_EQ(poll(&p, 1, 10000), 1) << "the grandchild still runs";
  EXPECT_EQ(read(alive[0], &c, 1), 0);
  close(alive[0]);
}

void on_hup(int) { pc::run_exit_cleanup(); }

TEST_F(ExitCleanup, ASignalHandlerRunsIt) {
  touch("x.part");
  pc::CleanupPath x(dir_, "x.part", pc::CleanupKind::file);
  struct sigaction sa {}, old {};
  sa.sa_handler = on_hup;
  sigaction(SIGHUP, &sa, &old);
  raise(SIGHUP);
  sigaction(SIGHUP, &old, nullptr);
  EXPECT_FALSE(exists("x.part"));
}

// The program's own way out (a hang-up seen while polling, the break key)
// ends it by exit_program, where no step under way unwinds: it runs the
// clean-up before the process ends.
TEST_F(ExitCleanup, TheProgramsExitRunsIt) {
  touch("y.part");
  const pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    pc::CleanupPath y(dir_, "y.part", pc::CleanupKind::file);
    pc::exit_program(3);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 3) << status;
  EXPECT_FALSE(exists("y.part"));
}

}  // namespace
