// A program in a detached tmux session on its own server socket: keys in
// with send-keys, the pane read back with capture-pane.
#pragma once
#include <chrono>
#include <string>
#include <string_view>
#include <vector>

namespace testing_pc {

class TmuxSession {
 public:
  // command is a shell command line for the pane.
  TmuxSession(const std::string& command, int cols = 80, int rows = 25);
  ~TmuxSession();  // kill-server
  TmuxSession(const TmuxSession&) = delete;
  TmuxSession& operator=(const TmuxSession&) = delete;

  static bool available();  // tmux is installed
  bool started() const { return started_; }

  // send-keys with tmux key names ("q", "Up", "F1", "C-q", "KP+") or, with
  // literal, the text as typed.
  void send_keys(const std::vector<std::string>& keys, bool literal = false);
  // The pane's text; with colours, SGR sequences included (-e).
  std::string capture(bool colours = false) const;
  bool wait_for_text(std::string_view text, std::chrono::milliseconds timeout = std::chrono::seconds(5)) const;

 private:
  std::vector<std::string> tmux(std::vector<std::string> args) const;

  std::string socket_;
  bool started_ = false;
};

}  // namespace testing_pc
