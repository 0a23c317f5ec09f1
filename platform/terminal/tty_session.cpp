#include "platform/terminal/tty_session.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/exit_cleanup.hpp"
#include "platform/pc/fd_io.hpp"

namespace pc::tty {
namespace {

constexpr std::size_t kModeBytes = 512;

// Fixed-size byte strings for the signal path.
struct ModeString {
  char bytes[kModeBytes];
  std::size_t size = 0;
  void set(std::string_view s) {
    size = std::min(s.size(), kModeBytes);
    std::memcpy(bytes, s.data(), size);
  }
};

struct Tty {
  int in = 0, out = 1;
  termios cooked{};
  termios raw{};
  ModeString enter;  // alternate screen, keypad and mouse on
  ModeString leave;  // all of it off again, cursor visible
  int capture = -1;      // temporary file standing in for stderr
  int real_stderr = -1;  // the stderr we started with
  int wake_r = -1, wake_w = -1;
  volatile sig_atomic_t up = 0;        // raw mode and our screen in effect
  volatile sig_atomic_t released = 0;  // a child program has the terminal
  volatile sig_atomic_t suspended = 0;
  volatile sig_atomic_t resized = 0;
  volatile sig_atomic_t repaint = 0;
};
Tty tty;

// ---- async-signal-safe pieces ----

void write_all(int fd, const char* p, std::size_t n) { pc::write_all(fd, std::string_view(p, n)); }

void wake() {
  if (tty.wake_w < 0) return;
  const int saved = errno;
  const char b = 1;
  (void)::write(tty.wake_w, &b, 1);
  errno = saved;
}

void enter_screen() {
  tcsetattr(tty.in, TCSANOW, &tty.raw);
  write_all(tty.out, tty.enter.bytes, tty.enter.size);
  tty.up = 1;
}

void leave_screen() {
  if (!tty.up) return;
  tty.up = 0;
  write_all(tty.out, tty.leave.bytes, tty.leave.size);
  tcsetattr(tty.in, TCSANOW, &tty.cooked);
}

void stderr_to_terminal() {
  if (tty.real_stderr >= 0) dup2(tty.real_stderr, 2);
}

void stderr_to_capture() {
  if (tty.capture >= 0) dup2(tty.capture, 2);
}

// What was written to stderr while the screen was up goes to the real one.
void dump_capture() {
  if (tty.capture < 0 || tty.real_stderr < 0) return;
  if (lseek(tty.capture, 0, SEEK_SET) < 0) return;
  char buf[4096];
  for (;;) {
    const ssize_t n = ::read(tty.capture, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    write_all(tty.real_stderr, buf, static_cast<std::size_t>(n));
  }
  if (ftruncate(tty.capture, 0) == 0) lseek(tty.capture, 0, SEEK_SET);
}

void restore_everything() {
  leave_screen();
  stderr_to_terminal();
  dump_capture();
}

void reraise(int sig) {
  signal(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  sigprocmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);
}

void on_fatal(int sig) {
  const int saved = errno;
  pc::run_exit_cleanup();
  restore_everything();
  reraise(sig);
  errno = saved;  // reached only for a signal whose default is to go on
}

void install(int sig, void (*handler)(int));

void on_stop(int sig) {
  const int saved = errno;
  const bool was_up = tty.up;
  leave_screen();
  stderr_to_terminal();
  tty.suspended = 1;
  reraise(sig);  // stops here until SIGCONT
  tty.suspended = 0;
  install(sig, on_stop);
  if (was_up && !tty.released) {
    enter_screen();
    stderr_to_capture();
    tty.repaint = 1;
    wake();
  }
  errno = saved;
}

// Continued after a stop we did not see coming (SIGSTOP): the shell may have
// changed the modes meanwhile.
void on_cont(int) {
  if (tty.suspended || !tty.up || tty.released) return;
  const int saved = errno;
  enter_screen();
  tty.repaint = 1;
  wake();
  errno = saved;
}

void on_winch(int) {
  tty.resized = 1;
  wake();
}

void install(int sig, void (*handler)(int)) {
  struct sigaction sa {};
  sa.sa_handler = handler;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = SA_RESTART;
  sigaction(sig, &sa, nullptr);
}

constexpr int kFatalSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGQUIT, SIGSEGV, SIGBUS, SIGFPE, SIGILL, SIGABRT};

void install_handlers() {
  for (int sig : kFatalSignals) install(sig, on_fatal);
  install(SIGTSTP, on_stop);
  install(SIGCONT, on_cont);
  install(SIGWINCH, on_winch);
}

void remove_handlers() {
  for (int sig : kFatalSignals) signal(sig, SIG_DFL);
  signal(SIGTSTP, SIG_DFL);
  signal(SIGCONT, SIG_DFL);
  signal(SIGWINCH, SIG_DFL);
}

void at_exit() { restore_everything(); }

// ---- set-up ----

bool open_capture() {
  const char* dir = std::getenv("TMPDIR");
  std::string path = std::string(dir && *dir ? dir : "/tmp") + "/quillpak-stderr-XXXXXX";
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  const int fd = mkostemp(name.data(), O_CLOEXEC);
  if (fd < 0) return false;
  unlink(name.data());
  tty.capture = fd;
  tty.real_stderr = fcntl(2, F_DUPFD_CLOEXEC, 3);
  return tty.real_stderr >= 0;
}

}  // namespace

bool save_modes() {
  if (!isatty(tty.in) || !isatty(tty.out)) return false;
  return tcgetattr(tty.in, &tty.cooked) == 0;
}

int out_fd() { return tty.out; }

bool prepare(std::string_view enter, std::string_view leave) {
  tty.raw = tty.cooked;
  cfmakeraw(&tty.raw);
  tty.raw.c_cc[VMIN] = 0;
  tty.raw.c_cc[VTIME] = 0;
  tty.enter.set(enter);
  tty.leave.set(leave);

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  tty.wake_r = pipe_fds[0];
  tty.wake_w = pipe_fds[1];
  if (!open_capture()) {
    close(tty.capture);
    tty.capture = -1;
  }
  return true;
}

void start() {
  install_handlers();
  std::atexit(at_exit);
  enter_screen();
  stderr_to_capture();
}

bool up() { return tty.up; }

bool take_resize() {
  if (!tty.resized) return false;
  tty.resized = 0;
  return true;
}

bool take_repaint() {
  if (!tty.repaint) return false;
  tty.repaint = 0;
  return true;
}

bool redraw_due() { return tty.resized || tty.repaint; }

std::optional<Size> window_size() {
  winsize ws{};
  if (ioctl(tty.out, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return std::nullopt;
  return Size{ws.ws_row, ws.ws_col};
}

void write(std::string_view bytes) { write_all(tty.out, bytes.data(), bytes.size()); }

Ready wait(int timeout_ms) {
  pollfd fds[2] = {{tty.in, POLLIN, 0}, {tty.wake_r, POLLIN, 0}};
  const int n = poll(fds, 2, timeout_ms);
  if (n < 0 && errno != EINTR) return Ready::Failed;
  if (n <= 0) return Ready::Nothing;
  if (fds[1].revents & POLLIN) {
    char sink[64];
    while (::read(tty.wake_r, sink, sizeof sink) > 0) {
    }
  }
  if (fds[0].revents & POLLIN) return Ready::Input;
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return Ready::HungUp;
  return Ready::Nothing;
}

std::size_t read_input(std::span<char> buf) {
  for (;;) {
    const ssize_t n = ::read(tty.in, buf.data(), buf.size());
    if (n < 0 && errno == EINTR) continue;
    return n > 0 ? static_cast<std::size_t>(n) : 0;
  }
}

void discard_input() {
  tcdrain(tty.out);
  char buf[4096];
  for (int round = 0; round < 10; ++round) {
    pollfd fd{tty.in, POLLIN, 0};
    if (poll(&fd, 1, 20) <= 0 || !(fd.revents & POLLIN)) break;
    if (::read(tty.in, buf, sizeof buf) <= 0) break;
  }
  tcflush(tty.in, TCIFLUSH);
}

void suspend() {
  if (getsid(0) == getpid()) return;  // its stop would be discarded, or never continued
  raise(SIGTSTP);                     // on_stop takes the screen down and back up
}

void hand_over(std::string_view shown) {
  leave_screen();
  write(shown);
  stderr_to_terminal();
  tty.released = 1;
}

bool handed_over() { return tty.released; }

void take_back() {
  tty.released = 0;
  enter_screen();
  stderr_to_capture();
}

void end(std::string_view farewell) {
  tty.released = 0;
  leave_screen();
  remove_handlers();
  stderr_to_terminal();
  write(farewell);
  dump_capture();
  close(tty.capture);
  close(tty.real_stderr);
  close(tty.wake_r);
  close(tty.wake_w);
  tty.capture = tty.real_stderr = tty.wake_r = tty.wake_w = -1;
}

}  // namespace pc::tty
