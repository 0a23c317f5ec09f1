// The terminal presenter. terminfo is asked for the terminal's set-up strings
// and colours; the frames themselves are written by the FrameWriter, one
// write() each. Everything a signal handler needs lives in plain data (tty
// below) prepared before the handlers go in.
#include "platform/terminal/terminal.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/pc/console.hpp"
#include "platform/terminal/frame_source.hpp"
#include "platform/terminal/frame_writer.hpp"
#include "platform/terminal/input_decoder.hpp"
#include "platform/terminal/input_delivery.hpp"
#include "platform/terminal/terminfo.hpp"
#include "platform/pc/keyboard.hpp"
#include "platform/pc/mouse.hpp"
#include "platform/pc/process.hpp"
#include "platform/pc/video.hpp"

namespace pc {
namespace {

using Clock = std::chrono::steady_clock;

constexpr int kEscapeDelayMs = 25;
constexpr std::size_t kModeBytes = 512;

// Fixed-size byte strings for the signal path.
struct ModeString {
  char bytes[kModeBytes];
  std::size_t size = 0;
  void set(const std::string& s) {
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

void write_all(int fd, const char* p, std::size_t n) {
  while (n > 0) {
    const ssize_t w = ::write(fd, p, n);
    if (w < 0 && errno == EINTR) continue;
    if (w <= 0) return;
    p += w;
    n -= static_cast<std::size_t>(w);
  }
}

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

constexpr const char* kMouseOn = "\x1b[?1003h\x1b[?1006h";
constexpr const char* kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
constexpr const char* kPasteOff = "\x1b[?2004l";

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

// ---- the presenter ----

class TerminalPresenter final : public Presenter {
 public:
  explicit TerminalPresenter(const Capabilities& caps)
      : writer_(FrameWriter::Options{caps.colours, caps.cnorm, caps.civis}) {
    decoder_.set_linux_keypad(caps.linux_keypad);
    read_size();
  }
  ~TerminalPresenter() override { shutdown(false); }

  void present() override;
  bool pump(int timeout_ms) override;
  void sleep_ms(int ms) override;
  void release_terminal() override;
  void reclaim_terminal() override;
  void shutdown(bool show_console) override;

 private:
  void read_size();
  bool too_small() const;
  bool read_input();
  bool deliver();
  void drain_input();

  FrameWriter writer_;
  InputDecoder decoder_;
  InputDelivery delivery_;
  int term_rows_ = 25, term_cols_ = 80;
  bool notice_shown_ = false;
  bool shut_ = false;
  Clock::time_point last_byte_{};
};

void TerminalPresenter::read_size() {
  winsize ws{};
  if (ioctl(tty.out, TIOCGWINSZ, &ws) == 0 && ws.ws_row > 0 && ws.ws_col > 0) {
    term_rows_ = ws.ws_row;
    term_cols_ = ws.ws_col;
  }
}

bool TerminalPresenter::too_small() const {
  return term_rows_ < video::rows() || term_cols_ < video::cols();
}

void TerminalPresenter::present() {
  if (shut_ || !tty.up) return;
  if (tty.resized) {
    tty.resized = 0;
    read_size();
    writer_.invalidate();
    notice_shown_ = false;
  }
  if (tty.repaint) {
    tty.repaint = 0;
    writer_.invalidate();
    notice_shown_ = false;
  }
  if (too_small()) {
    if (!notice_shown_) {
      const std::string text = "Please make the terminal at least " + std::to_string(video::cols()) + " x " +
                               std::to_string(video::rows());
      const std::string bytes = writer_.notice(term_rows_, term_cols_, text);
      write_all(tty.out, bytes.data(), bytes.size());
      notice_shown_ = true;
    }
    return;
  }
  notice_shown_ = false;
  const std::string bytes = writer_.update(frame_from_video());
  write_all(tty.out, bytes.data(), bytes.size());
}

bool TerminalPresenter::deliver() {
  const std::vector<InputEvent> events = delivery_.take(mouse::state().buttons);
  for (const InputEvent& e : events) {
    if (e.kind == InputEvent::Key) {
      keyboard::push(e.code);
    } else {
      mouse::event(e.col, e.row, e.buttons);
    }
  }
  return !events.empty();
}

// Reads what the terminal has sent (the tty is in VMIN 0 mode: a read never
// blocks) into the decoder.
bool TerminalPresenter::read_input() {
  char buf[4096];
  bool got = false;
  for (;;) {
    const ssize_t n = ::read(tty.in, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    decoder_.feed(std::string_view(buf, static_cast<std::size_t>(n)), delivery_.queue());
    last_byte_ = Clock::now();
    got = true;
    if (static_cast<std::size_t>(n) < sizeof buf) break;
  }
  return got;
}

bool TerminalPresenter::pump(int timeout_ms) {
  if (shut_ || !tty.up) return false;
  if (timeout_ms != 0) delivery_.program_waits();  // any pump but a bare poll is a wait
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    if (tty.resized || tty.repaint) present();

    int wait_ms = -1;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait_ms = static_cast<int>(std::max<long long>(left, 0));
    }
    if (decoder_.pending()) {
      const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_byte_).count();
      const int delay_left = static_cast<int>(std::max<long long>(kEscapeDelayMs - since, 0));
      wait_ms = wait_ms < 0 ? delay_left : std::min(wait_ms, delay_left);
    }

    if (delivery_.can_deliver()) wait_ms = 0;
    pollfd fds[2] = {{tty.in, POLLIN, 0}, {tty.wake_r, POLLIN, 0}};
    const int n = poll(fds, 2, wait_ms);
    if (n < 0 && errno != EINTR) return deliver();
    if (n > 0 && (fds[1].revents & POLLIN)) {
      char sink[64];
      while (::read(tty.wake_r, sink, sizeof sink) > 0) {
      }
    }
    if (n > 0 && (fds[0].revents & POLLIN)) {
      read_input();
    } else if (n > 0 && (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
      exit_program(128 + SIGHUP);  // the terminal went away
    }
    if (decoder_.pending() &&
        Clock::now() - last_byte_ >= std::chrono::milliseconds(kEscapeDelayMs)) {
      decoder_.flush_pending(delivery_.queue());
    }
    if (deliver()) return true;
    if (timeout_ms >= 0 && Clock::now() >= deadline) return false;
  }
}

void TerminalPresenter::sleep_ms(int ms) {
  present();
  const auto deadline = Clock::now() + std::chrono::milliseconds(ms);
  for (;;) {
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    if (left <= 0 || shut_ || !tty.up) return;
    pump(static_cast<int>(left));  // keys that come meanwhile wait in the queue
  }
}

// Reads away what the terminal still sends (mouse reports in flight) so that
// none of it reaches the child.
void TerminalPresenter::drain_input() {
  tcdrain(tty.out);
  char buf[4096];
  for (int round = 0; round < 10; ++round) {
    pollfd fd{tty.in, POLLIN, 0};
    if (poll(&fd, 1, 20) <= 0 || !(fd.revents & POLLIN)) break;
    if (::read(tty.in, buf, sizeof buf) <= 0) break;
  }
  tcflush(tty.in, TCIFLUSH);
  decoder_.flush_pending(delivery_.queue());
  delivery_.clear();
}

void TerminalPresenter::release_terminal() {
  if (shut_ || !tty.up) return;
  write_all(tty.out, kMouseOff, std::strlen(kMouseOff));
  drain_input();
  leave_screen();
  // The child starts below what the console showed, as on the PC screen
  // (after a CLS that is nothing; the shell gets its "Type EXIT" line).
  const std::string shown = console::screen_text_utf8();
  write_all(tty.out, shown.data(), shown.size());
  stderr_to_terminal();
  tty.released = 1;
}

void TerminalPresenter::reclaim_terminal() {
  if (shut_ || !tty.released) return;
  tty.released = 0;
  enter_screen();
  stderr_to_capture();
  read_size();
  writer_.invalidate();
  notice_shown_ = false;
}

void TerminalPresenter::shutdown(bool show_console) {
  if (shut_) return;
  shut_ = true;
  tty.released = 0;
  leave_screen();
  remove_handlers();
  stderr_to_terminal();
  if (show_console) {
    const std::string farewell = console::screen_text_utf8();
    write_all(tty.out, farewell.data(), farewell.size());
  }
  dump_capture();
  close(tty.capture);
  close(tty.real_stderr);
  close(tty.wake_r);
  close(tty.wake_w);
  tty.capture = tty.real_stderr = tty.wake_r = tty.wake_w = -1;
}

bool opened = false;

}  // namespace

std::unique_ptr<Presenter> open_terminal() {
  if (opened || !isatty(tty.in) || !isatty(tty.out)) return nullptr;
  if (tcgetattr(tty.in, &tty.cooked) != 0) return nullptr;
  const Capabilities caps = read_capabilities(tty.out);

  tty.raw = tty.cooked;
  cfmakeraw(&tty.raw);
  tty.raw.c_cc[VMIN] = 0;
  tty.raw.c_cc[VTIME] = 0;

  tty.enter.set(caps.smcup + caps.smkx + kMouseOn + kPasteOff + caps.civis);
  // Without an alternate screen, our screen is cleared away instead.
  const std::string normal_screen = caps.rmcup.empty() ? std::string("\x1b[H\x1b[2J") : caps.rmcup;
  tty.leave.set(std::string(kMouseOff) + caps.rmkx + "\x1b[0m" + caps.cnorm + normal_screen);

  int pipe_fds[2];
  if (pipe2(pipe_fds, O_CLOEXEC | O_NONBLOCK) != 0) return nullptr;
  tty.wake_r = pipe_fds[0];
  tty.wake_w = pipe_fds[1];
  if (!open_capture()) {
    close(tty.capture);
    tty.capture = -1;
  }

  opened = true;
  auto presenter = std::make_unique<TerminalPresenter>(caps);
  install_handlers();
  std::atexit(at_exit);
  enter_screen();
  stderr_to_capture();
  return presenter;
}

}  // namespace pc
