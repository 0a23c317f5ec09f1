#include "support/pty_terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

namespace testing_pc {

PtyTerminal::PtyTerminal(std::vector<std::string> argv) : PtyTerminal(std::move(argv), Options{}) {}

PtyTerminal::PtyTerminal(std::vector<std::string> argv, Options options)
    : screen_(options.rows, options.cols) {
  start(argv, options);
}

void PtyTerminal::start(const std::vector<std::string>& argv, const Options& options) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(options.rows);
  ws.ws_col = static_cast<unsigned short>(options.cols);
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);

  const pid_t pid = forkpty(&master_, nullptr, nullptr, &ws);
  if (pid == 0) {
    for (const char* name : {"NO_COLOR", "LINES", "COLUMNS", "TMUX", "STY"}) unsetenv(name);
    setenv("TERM", options.term.c_str(), 1);
    for (const std::string& e : options.env) {
      const auto eq = e.find('=');
      if (eq == std::string::npos) {
        unsetenv(e.c_str());
      } else {
        setenv(e.substr(0, eq).c_str(), e.substr(eq + 1).c_str(), 1);
      }
    }
    for (int sig = 1; sig < NSIG; ++sig) signal(sig, SIG_DFL);
    if (!options.cwd.empty() && chdir(options.cwd.c_str()) != 0) _exit(126);
    if (options.address_space > 0) {
      const rlimit limit{options.address_space, options.address_space};
      if (setrlimit(RLIMIT_AS, &limit) != 0) _exit(125);
    }
    execv(args[0], args.data());
    _exit(127);
  }
  pid_ = pid;
  if (master_ >= 0) fcntl(master_, F_SETFD, FD_CLOEXEC);
}

PtyTerminal::~PtyTerminal() {
  if (pid_ > 0 && !exited_) {
    ::kill(pid_, SIGKILL);
    int status = 0;
    waitpid(pid_, &status, 0);
  }
  if (master_ >= 0) close(master_);
}

void PtyTerminal::send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = ::write(master_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

void PtyTerminal::mouse(int col, int row, int button_code, bool release) {
  send("\x1b[<" + std::to_string(button_code) + ";" + std::to_string(col + 1) + ";" +
       std::to_string(row + 1) + (release ? "m" : "M"));
}

bool PtyTerminal::pump(int timeout_ms) {
  if (closed_) return false;
  char buf[65536];
  int wait_ms = timeout_ms;
  for (;;) {
    pollfd fd{master_, POLLIN, 0};
    const int n = poll(&fd, 1, wait_ms);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return true;
    const ssize_t got = ::read(master_, buf, sizeof buf);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) {  // EIO: every slave side is closed
      closed_ = true;
      return false;
    }
    last_output_at_ = std::chrono::steady_clock::now();
    const std::string_view bytes(buf, static_cast<std::size_t>(got));
    screen_.feed(bytes);
    since_mark_ += bytes;
    wait_ms = 0;  // take what else is already there, then return
  }
}

bool PtyTerminal::wait_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  for (;;) {
    if (pred()) return true;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return pred();
    if (!pump(static_cast<int>(std::min<long long>(left.count(), 50)))) return pred();
  }
}

bool PtyTerminal::wait_for_text(std::string_view text, std::chrono::milliseconds timeout) {
  return wait_until([&] { return screen_.contains(text); }, timeout);
}

void PtyTerminal::resize(int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows);
  ws.ws_col = static_cast<unsigned short>(cols);
  screen_.resize(rows, cols);
  ioctl(master_, TIOCSWINSZ, &ws);  // the kernel sends SIGWINCH
}

void PtyTerminal::kill(int sig) {
  if (pid_ > 0 && !exited_) ::kill(pid_, sig);
}

std::optional<int> PtyTerminal::wait_exit(std::chrono::milliseconds timeout) {
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  while (!exited_) {
    const pid_t w = waitpid(pid_, &status_, WNOHANG);
    if (w == pid_) {
      exited_ = true;
      break;
    }
    if (std::chrono::steady_clock::now() >= deadline) return std::nullopt;
    if (!pump(20)) usleep(5000);
  }
  while (pump(50)) {  // the rest of the output, up to the close
    if (std::chrono::steady_clock::now() >= deadline + 1s) break;
  }
  return status_;
}

pid_t PtyTerminal::foreground_group() const { return tcgetpgrp(master_); }

termios PtyTerminal::modes() const {
  termios t{};
  tcgetattr(master_, &t);
  return t;
}

}  // namespace testing_pc
