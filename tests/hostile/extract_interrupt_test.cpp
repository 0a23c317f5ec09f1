// An interrupted extraction leaves nothing and takes its child along. A
// process of its own runs the extraction and is held in the middle of it (its
// progress callback waits); then it gets SIGHUP, whose handler runs the exit
// clean-up as the terminal's does, or SIGKILL, after which only the sweep at
// the next start can clean.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>

#include "hostile/extract_case.hpp"
#include "platform/pc/exit_cleanup.hpp"
#include "support/archive_builder.hpp"
#include "support/env_guard.hpp"
#include "support/files.hpp"

namespace fs = std::filesystem;
namespace ex = pc::extract;
using namespace testing_pc;
using hostile::Names;

namespace {

void clean_up_and_die(int sig) {
  pc::run_exit_cleanup();
  signal(sig, SIG_DFL);
  raise(sig);
}

// Whether the process is gone (or a zombie nobody has reaped yet), waiting
// for it a while.
bool process_ends(pid_t pid) {
  for (int i = 0; i < 1000; ++i) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string line;
    if (!std::getline(stat, line)) return true;
    const std::size_t paren = line.rfind(')');
    if (paren != std::string::npos && line.size() > paren + 2 && line[paren + 2] == 'Z') {
      return true;
    }
    poll(nullptr, 0, 10);
  }
  return false;
}

// A child process, killed and waited for when the case ends however it ends.
class Child {
 public:
  explicit Child(pid_t pid) : pid_(pid) {}
  Child(const Child&) = delete;
  Child& operator=(const Child&) = delete;
  ~Child() {
    if (pid_ > 0) {
      kill(pid_, SIGKILL);
      waitpid(pid_, nullptr, 0);
    }
  }
  // Sends sig and waits for the end; the wait status.
  int end_by(int sig) {
    int status = 0;
    if (pid_ <= 0 || kill(pid_, sig) != 0 || waitpid(pid_, &status, 0) != pid_) return -1;
    pid_ = -1;
    return status;
  }

 private:
  pid_t pid_;
};

bool died_of(int status, int sig) { return WIFSIGNALED(status) && WTERMSIG(status) == sig; }

class ExtractInterrupt : public hostile::ExtractCase {
 protected:
  void SetUp() override {
    ExtractCase::SetUp();
    const std::string messages = "From: Sysop\r\n";
    ASSERT_TRUE(write_archive(
        packet(), Format::zip,
        {{"tidepost.msg", messages + std::string(8u << 20, '\0')}, {"after.txt", "after"}}));
    // An unzip that makes a member, says it runs, and then runs on.
    fs::create_directories(bin());
    const std::string pid = pid_file().string();
    write_file(bin() / "unzip", "#!/bin/sh\n"
                                "printf partial > tidepost.msg\n"
                                "echo $$ > '" + pid + ".new'\n"
                                "mv '" + pid + ".new' '" + pid + "'\n"
                                "exec sleep 60\n");
    chmod((bin() / "unzip").c_str(), 0755);
  }

  fs::path bin() const { return root() / "bin"; }
  fs::path pid_file() const { return root() / "unzip.pid"; }

  // Starts the extraction in a process of its own, returning once it is in
  // the middle: a file half written, or the unzip program running.
  std::unique_ptr<Child> start(bool forced) {
    int ready[2];
    EXPECT_EQ(pipe(ready), 0);
    const pid_t pid = fork();
    if (pid == 0) try {
      close(ready[0]);
      for (int sig : {SIGHUP, SIGTERM, SIGINT}) signal(sig, clean_up_and_die);
      setenv("PATH", (bin().string() + ":/usr/bin:/bin").c_str(), 1);
      ex::force_fallback(forced);
      ex::Options options = hostile::reader_options();
      options.progress = [&](const ex::Progress& p) {
        if (forced ? fs::exists(pid_file()) : p.bytes >= 64 * 1024) {
          if (write(ready[1], "m", 1) != 1) _exit(2);
          for (;;) pause();
        }
        return true;
      };
      ex::packet(packet(), dest(), {}, options);
      _exit(1);  // came to the end: never in the middle
    } catch (...) {
      _exit(3);
    }
    close(ready[1]);
    char c = 0;
    EXPECT_EQ(read(ready[0], &c, 1), 1) << "the extraction reached its middle";
    close(ready[0]);
    return std::make_unique<Child>(pid);
  }

  // The temporaries there are while the extraction is held.
  void expect_temporaries(bool forced) {
    const Names names = listing(dest());
    ASSERT_EQ(names.size(), 1u);
    EXPECT_TRUE(names[0].starts_with(forced ? ".quillpak-unzip-" : ".quillpak-")) << names[0];
    if (forced) {
      EXPECT_EQ(tree(dest() / names[0]), Names{"tidepost.msg"});
    }
  }

  pid_t unzip_pid() const { return std::atoi(read_file(pid_file()).c_str()); }
};

TEST_F(ExtractInterrupt, SignalsThatCanBeCaughtLeaveNothing) {
  for (int sig : {SIGHUP, SIGTERM, SIGINT}) {
    for (bool forced : {false, true}) {
      SCOPED_TRACE(std::string(strsignal(sig)) + ", " + hostile::mode_name(forced));
      reset();
      fs::remove(pid_file());
      const auto child = start(forced);
      expect_temporaries(forced);
      EXPECT_TRUE(died_of(child->end_by(sig), sig));
      EXPECT_TRUE(listing(dest()).empty()) << "before any sweep";
      if (forced) {
        EXPECT_TRUE(process_ends(unzip_pid())) << "unzip went with the program";
      }
    }
  }
}

TEST_F(ExtractInterrupt, AfterSigkillTheSweepAtTheNextStartCleans) {
  for (bool forced : {false, true}) {
    SCOPED_TRACE(hostile::mode_name(forced));
    reset();
    fs::remove(pid_file());
    const auto child = start(forced);
    EXPECT_TRUE(died_of(child->end_by(SIGKILL), SIGKILL));
    if (forced) {
      EXPECT_TRUE(process_ends(unzip_pid())) << "unzip died with its parent";
    }
    expect_temporaries(forced);
    EXPECT_EQ(ex::sweep_stale(dest()), 1u);
    EXPECT_TRUE(listing(dest()).empty());
  }
}

// A live extraction's temporaries are never swept, by another extraction's
// start or by the sweep; once it is killed the next extraction sweeps them.
TEST_F(ExtractInterrupt, ALiveExtractionsTemporariesStay) {
  const auto first = start(false);
  const Names first_temporaries = listing(dest());
  ASSERT_EQ(first_temporaries.size(), 1u);
  const auto second = start(false);
  ASSERT_EQ(listing(dest()).size(), 2u) << "the second start swept the first one's";
  EXPECT_TRUE(died_of(second->end_by(SIGKILL), SIGKILL));
  EXPECT_EQ(ex::sweep_stale(dest()), 1u);
  EXPECT_EQ(listing(dest()), first_temporaries);

  EXPECT_TRUE(died_of(first->end_by(SIGKILL), SIGKILL));
  const ex::Result r = extract({}, hostile::reader_options());
  EXPECT_TRUE(r.ok) << r.reason;
  EXPECT_EQ(listing(dest()), (Names{"after.txt", "tidepost.msg"}));
}

// A progress callback that throws (a test's exit, say) unwinds the
// extraction as cancelling does: nothing left, unzip killed.
TEST_F(ExtractInterrupt, AThrowingCallbackLeavesNothing) {
  struct Stop {};
  const char* const path = std::getenv("PATH");
  const EnvGuard fake_unzip_first("PATH", bin().string() + ":" + (path ? path : ""));
  for (bool forced : {false, true}) {
    SCOPED_TRACE(hostile::mode_name(forced));
    reset(forced);
    fs::remove(pid_file());
    ex::Options options = hostile::reader_options();
    options.progress = [&](const ex::Progress& p) {
      // After the work file is in place, or once unzip runs.
      if (forced ? fs::exists(pid_file()) : p.entries == 2) throw Stop{};
      return true;
    };
    EXPECT_THROW(extract({}, options), Stop);
    EXPECT_TRUE(listing(dest()).empty());
    if (forced) {
      EXPECT_TRUE(process_ends(unzip_pid()));
    }
  }
}

}  // namespace
