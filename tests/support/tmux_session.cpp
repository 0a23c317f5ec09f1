#include "support/tmux_session.hpp"

#include <unistd.h>

#include <atomic>
#include <thread>

#include "support/command.hpp"

namespace testing_pc {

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
