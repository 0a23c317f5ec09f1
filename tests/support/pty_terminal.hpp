// A program in a pseudo-terminal whose output feeds a libvterm screen: the
// end-to-end view of what a person at a terminal sees and types.
#pragma once
#include <sys/types.h>
#include <termios.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "support/vt_screen.hpp"

namespace testing_pc {

using namespace std::chrono_literals;

class PtyTerminal {
 public:
  struct Options {
    int rows = 25, cols = 80;
    std::string term = "xterm-256color";
    std::vector<std::string> env;  // "NAME=value" sets, "NAME" unsets
    std::string cwd;               // the program's current directory; ours when empty
    std::uint64_t address_space = 0;  // the program's RLIMIT_AS in bytes; 0 for no limit
  };

  // Starts argv[0] (a path) in a new pty.
  explicit PtyTerminal(std::vector<std::string> argv);
  PtyTerminal(std::vector<std::string> argv, Options options);
  ~PtyTerminal();  // kills the program if it still runs
  PtyTerminal(const PtyTerminal&) = delete;
  PtyTerminal& operator=(const PtyTerminal&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  // Input as the terminal sends it.
  void send(std::string_view bytes);
  // An SGR mouse report at a 0-based cell: button code as in the report
  // (0 left, 1 middle, 2 right, +32 motion, 35 motion with none held).
  void mouse(int col, int row, int button_code, bool release = false);

  // Takes output for up to timeout_ms (stops early once something came and
  // nothing more is waiting). False once the program's side is closed.
  bool pump(int timeout_ms);
  // Pumps until pred holds or the time is up.
  bool wait_until(const std::function<bool()>& pred, std::chrono::milliseconds timeout = 5s);
  bool wait_for_text(std::string_view text, std::chrono::milliseconds timeout = 5s);

  const VtScreen& screen() const { return screen_; }

  // Output bytes counted from a mark.
  void mark() { since_mark_.clear(); }
  std::size_t bytes_since_mark() const { return since_mark_.size(); }
  const std::string& output_since_mark() const { return since_mark_; }
  // When the last output was read off the pty, before the screen took it.
  std::chrono::steady_clock::time_point last_output_at() const { return last_output_at_; }

  // Resizes the terminal (the program gets SIGWINCH).
  void resize(int rows, int cols);
  void kill(int sig);
  // The terminal's foreground process group (a job started from a shell).
  pid_t foreground_group() const;

  // Waits for the program to end, taking the rest of its output; the wait
  // status, or nullopt on time-out.
  std::optional<int> wait_exit(std::chrono::milliseconds timeout = 5s);

  // The terminal's modes now (those the program left behind after it ended).
  termios modes() const;

 private:
  void start(const std::vector<std::string>& argv, const Options& options);

  int master_ = -1;
  pid_t pid_ = -1;
  bool exited_ = false;
  int status_ = 0;
  std::chrono::steady_clock::time_point last_output_at_{};
  bool closed_ = false;
  VtScreen screen_;
  std::string since_mark_;
};

}  // namespace testing_pc
