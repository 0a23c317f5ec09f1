// The terminal presenter: glues the tty session, terminfo, the frame
// writer, the input decoder and the delivery rule together. Frames go out
// in one write() each; input is read while the program waits.
#include "platform/terminal/terminal.hpp"

#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/console.hpp"
#include "platform/pc/keyboard.hpp"
#include "platform/pc/mouse.hpp"
#include "platform/pc/process.hpp"
#include "platform/pc/video.hpp"
#include "platform/pc/wait.hpp"
#include "platform/terminal/escape_delay.hpp"
#include "platform/terminal/frame_source.hpp"
#include "platform/terminal/frame_writer.hpp"
#include "platform/terminal/input_decoder.hpp"
#include "platform/terminal/input_delivery.hpp"
#include "platform/terminal/size_notice.hpp"
#include "platform/terminal/term_check.hpp"
#include "platform/terminal/terminfo.hpp"
#include "platform/terminal/tty_session.hpp"

namespace pc {
namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint8_t kSuspendByte = 0x1A;  // Ctrl-Z

constexpr std::string_view kMouseOn = "\x1b[?1003h\x1b[?1006h";
constexpr std::string_view kMouseOff = "\x1b[?1006l\x1b[?1003l\x1b[?1002l\x1b[?1000l";
constexpr std::string_view kPasteOff = "\x1b[?2004l";
constexpr std::string_view kClearScreen = "\x1b[H\x1b[2J";

// Our screen: the alternate screen, keypad mode, every mouse motion
// reported, bracketed paste off, the cursor hidden until a frame shows it.
std::string enter_bytes(const Capabilities& caps) {
  return caps.smcup + caps.smkx + std::string(kMouseOn) + std::string(kPasteOff) + caps.civis;
}

// All of it off again. Without an alternate screen, our screen is cleared
// away instead.
std::string leave_bytes(const Capabilities& caps) {
  const std::string normal_screen = caps.rmcup.empty() ? std::string("\x1b[H\x1b[2J") : caps.rmcup;
  return std::string(kMouseOff) + FrameWriter::kLeave + caps.rmkx + "\x1b[0m" + caps.cnorm + normal_screen;
}

class TerminalPresenter final : public Presenter {
 public:
  TerminalPresenter(const Capabilities& caps, int escape_delay)
      : writer_(FrameWriter::Options{caps.colours, caps.cnorm, caps.civis, caps.sequences}),
        escape_delay_(escape_delay) {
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
  void show_size_notice();
  bool take_input(int timeout_ms);  // pump without the bookkeeping of a wait
  bool read_input();
  void take_suspend_key();
  bool deliver();
  void drain_input();

  FrameWriter writer_;
  InputDecoder decoder_;
  InputDelivery delivery_;
  int term_rows_ = 25, term_cols_ = 80;
  int first_row_ = 0;  // the screen row on the terminal's top row
  bool notice_shown_ = false;
  bool shut_ = false;
  const std::chrono::milliseconds escape_delay_;
  Clock::time_point last_byte_{};
};

void TerminalPresenter::read_size() {
  if (const auto size = tty::window_size()) {
    term_rows_ = size->rows;
    term_cols_ = size->cols;
  }
}

// One row short is enough: the row rule leaves out a row at an edge.
bool TerminalPresenter::too_small() const {
  return term_rows_ < video::rows() - 1 || term_cols_ < video::cols();
}

void TerminalPresenter::show_size_notice() {
  const std::vector<std::string> lines =
      size_notice_lines({video::cols(), video::rows() - 1}, {term_cols_, term_rows_});
  std::string out = writer_.notice(term_rows_, term_cols_, "");
  const int top = std::max(term_rows_ - static_cast<int>(lines.size()), 0) / 2;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    const int col = std::max(term_cols_ - static_cast<int>(lines[i].size()), 0) / 2;
    out += "\x1b[" + std::to_string(top + static_cast<int>(i) + 1) + ";" + std::to_string(col + 1) + "H";
    out += lines[i];  // plain ASCII: the notice is our own text
  }
  tty::write(out);
}

void TerminalPresenter::present() {
  if (shut_ || !tty::up()) return;
  if (tty::take_resize()) {
    read_size();
    writer_.invalidate();
    notice_shown_ = false;
  }
  if (tty::take_repaint()) {
    writer_.invalidate();
    notice_shown_ = false;
  }
  if (too_small()) {
    if (!notice_shown_) {
      show_size_notice();
      notice_shown_ = true;
    }
    return;
  }
  notice_shown_ = false;
  const View view = view_from_video(term_rows_);
  first_row_ = view.first_row;
  tty::write(writer_.update(view.frame));
}

// While the size notice shows, keys are held until the screen can be seen
// and mouse events are dropped: nothing acts on what the user cannot see.
bool TerminalPresenter::deliver() {
  if (too_small()) {
    delivery_.drop_mouse();
    return false;
  }
  const std::vector<InputEvent> events = delivery_.take(mouse::state().buttons);
  for (const InputEvent& e : events) {
    if (e.kind == InputEvent::Key) {
      keyboard::push(e.code);
    } else {
      mouse::event(e.col, e.row + first_row_, e.buttons);
    }
  }
  return !events.empty();
}

// Ctrl-Z (the tty is raw, so the terminal sends the byte instead of the
// signal) stops the program as the suspend key stops other programs.
void TerminalPresenter::take_suspend_key() {
  std::vector<InputEvent>& q = delivery_.queue();
  const std::uint16_t ctrl_z = keyboard::code_for_ascii(kSuspendByte);
  const auto kept = std::remove_if(q.begin(), q.end(), [ctrl_z](const InputEvent& e) {
    return e.kind == InputEvent::Key && e.code == ctrl_z;
  });
  if (kept == q.end()) return;
  q.erase(kept, q.end());
  tty::suspend();
}

// Reads what the terminal has sent (the tty is in VMIN 0 mode: a read never
// blocks) into the decoder.
bool TerminalPresenter::read_input() {
  char buf[4096];
  bool got = false;
  for (;;) {
    const std::size_t n = tty::read_input(buf);
    if (n == 0) break;
    decoder_.feed(std::string_view(buf, n), delivery_.queue());
    last_byte_ = Clock::now();
    got = true;
    if (n < sizeof buf) break;
  }
  if (got) take_suspend_key();
  return got;
}

bool TerminalPresenter::pump(int timeout_ms) {
  if (shut_ || !tty::up()) return false;
  if (timeout_ms == 0) return take_input(0);
  delivery_.program_waits();  // any pump but a bare poll is a wait
  const bool got = take_input(timeout_ms);
  wait::waited();
  return got;
}

bool TerminalPresenter::take_input(int timeout_ms) {
  const auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms < 0 ? 0 : timeout_ms);
  for (;;) {
    if (tty::redraw_due()) present();

    int wait_ms = -1;
    if (timeout_ms >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      wait_ms = static_cast<int>(std::max<long long>(left, 0));
    }
    if (decoder_.pending()) {
      const auto since = std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - last_byte_);
      const int delay_left = static_cast<int>(std::max<long long>((escape_delay_ - since).count(), 0));
      wait_ms = wait_ms < 0 ? delay_left : std::min(wait_ms, delay_left);
    }

    if (delivery_.can_deliver() && !too_small()) wait_ms = 0;
    switch (tty::wait(wait_ms)) {
      case tty::Ready::Failed:
        return deliver();
      case tty::Ready::Input:
        read_input();
        break;
      case tty::Ready::HungUp:
        exit_program(128 + SIGHUP);  // the terminal went away
        break;
      case tty::Ready::Nothing:
        break;
    }
    if (decoder_.pending() && Clock::now() - last_byte_ >= escape_delay_) {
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
    if (left <= 0 || shut_ || !tty::up()) return;
    pump(static_cast<int>(left));  // keys that come meanwhile wait in the queue
  }
}

// Nothing the terminal still sends (mouse reports in flight) reaches the
// child, nor comes back afterwards.
void TerminalPresenter::drain_input() {
  tty::discard_input();
  decoder_.flush_pending(delivery_.queue());
  delivery_.clear();
}

void TerminalPresenter::release_terminal() {
  if (shut_ || !tty::up()) return;
  tty::write(kMouseOff);
  drain_input();
  // The child starts below what the console showed, on a screen cleared of
  // anything older, as on the PC screen (after a CLS that is nothing; the
  // shell gets its "Type EXIT" line).
  tty::hand_over(std::string(kClearScreen) + console::screen_text_utf8());
}

void TerminalPresenter::reclaim_terminal() {
  if (shut_ || !tty::handed_over()) return;
  tty::take_back();
  read_size();
  writer_.invalidate();
  notice_shown_ = false;
  wait::waited();  // the child's time is no work of ours
}

void TerminalPresenter::shutdown(bool show_console) {
  if (shut_) return;
  shut_ = true;
  tty::end(show_console ? console::screen_text_utf8() : std::string());
}

bool opened = false;
std::string open_error;

std::unique_ptr<Presenter> refuse(std::string why) {
  open_error = std::move(why);
  return nullptr;
}

}  // namespace

std::unique_ptr<Presenter> open_terminal() {
  if (opened) return refuse("the terminal is open already");
  if (!tty::save_modes()) return refuse("needs a terminal on standard input and output");
  if (std::optional<std::string> why = why_terminal_unusable(std::getenv("TERM"), tty::out_fd())) {
    return refuse(std::move(*why));
  }
  const Capabilities caps = read_capabilities(tty::out_fd());
  if (!tty::prepare(enter_bytes(caps), leave_bytes(caps))) return refuse("cannot set the terminal up");
  opened = true;
  auto presenter = std::make_unique<TerminalPresenter>(caps, escape_delay_ms(std::getenv("ESCDELAY")));
  tty::start();
  return presenter;
}

const std::string& open_terminal_error() { return open_error; }

}  // namespace pc
