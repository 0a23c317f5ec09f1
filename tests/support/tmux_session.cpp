#include "support/tmux_session.hpp"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <thread>

namespace testing_pc {

CommandResult run_command(const std::vector<std::string>& argv) {
  CommandResult r;
  int fds[2];
  if (pipe(fds) != 0) return r;
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  const pid_t pid = fork();
  if (pid == 0) {
    dup2(fds[1], 1);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) dup2(null, 2);
    close(fds[0]);
    close(fds[1]);
    execvp(args[0], args.data());
    _exit(127);
  }
  close(fds[1]);
  if (pid < 0) {
    close(fds[0]);
    return r;
  }
  char buf[4096];
  for (;;) {
    const ssize_t n = read(fds[0], buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    r.out.append(buf, static_cast<std::size_t>(n));
  }
  close(fds[0]);
  int status = 0;
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  r.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  return r;
}

bool TmuxSession::available() { return run_command({"tmux", "-V"}).status == 0; }

std::vector<std::string> TmuxSession::tmux(std::vector<std::string> args) const {
  std::vector<std::string> argv = {"tmux", "-L", socket_, "-f", "/dev/null"};
  argv.insert(argv.end(), args.begin(), args.end());
  return argv;
}

TmuxSession::TmuxSession(const std::string& command, int cols, int rows) {
  static std::atomic<int> counter{0};
  socket_ = "quillpak-test-" + std::to_string(getpid()) + "-" + std::to_string(counter++);
  // No status line: the pane is the whole window.
  const CommandResult r = run_command(tmux({"new-session", "-d", "-x", std::to_string(cols), "-y",
                                            std::to_string(rows), command, ";", "set-option", "-g",
                                            "status", "off"}));
  started_ = r.status == 0;
}

TmuxSession::~TmuxSession() {
  if (started_) run_command(tmux({"kill-server"}));
}

void TmuxSession::send_keys(const std::vector<std::string>& keys, bool literal) {
  std::vector<std::string> args = {"send-keys", "-t", "0"};
  if (literal) args.push_back("-l");
  args.insert(args.end(), keys.begin(), keys.end());
  run_command(tmux(args));
}

std::string TmuxSession::capture(bool colours) const {
  std::vector<std::string> args = {"capture-pane", "-p", "-t", "0"};
  if (colours) args.push_back("-e");
  return run_command(tmux(args)).out;
}

bool TmuxSession::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) const {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (capture().find(text) != std::string::npos) return true;
    if (std::chrono::steady_clock::now() >= deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
}

}  // namespace testing_pc
