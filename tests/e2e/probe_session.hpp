// The probe tool in a pty + libvterm terminal, with helpers that read its
// status lines.
#pragma once
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "support/programs.hpp"
#include "support/pty_terminal.hpp"
#include "support/terminal_keys.hpp"

namespace e2e {

using testing_pc::PtyTerminal;

constexpr int kKeyRow = 17, kMouseRow = 18, kChildRow = 19;
constexpr int kCursorCol = 70, kCursorRow = 20;
constexpr int kFlipCol = 79, kFlipRow = 23;
// The probe's keys (see tools/probe.cpp): quit, run the child, a line to
// stderr, show or hide the cursor, flip one cell, raise SIGSEGV.
using testing_pc::keys::kCtrlQ;
using testing_pc::keys::kCtrlR;
using testing_pc::keys::kCtrlE;
using testing_pc::keys::kCtrlV;
using testing_pc::keys::kCtrlO;
using testing_pc::keys::kCtrlS;

inline std::string hex4(unsigned v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

class ProbeSession {
 public:
  explicit ProbeSession(PtyTerminal::Options options = {}, std::vector<std::string> args = {})
      : term_(argv(std::move(args)), std::move(options)) {}

  PtyTerminal& term() { return term_; }
  const testing_pc::VtScreen& screen() const { return term_.screen(); }

  // The probe is up: its key line shows.
  bool ready() { return term_.wait_for_text("KEY ---- #0"); }

  // Sends the bytes of one key and waits for the probe to count it; the code
  // it shows, or "" when it did not come.
  std::string key(std::string_view bytes) {
    const std::string tag = " #" + std::to_string(++keys_);
    term_.send(bytes);
    if (!term_.wait_until([&] { return key_line().ends_with(tag); })) return "";
    const std::string line = key_line();
    return line.size() >= 8 ? line.substr(4, 4) : line;
  }

  std::string key_line() const { return screen().row_text(kKeyRow); }
  std::string mouse_line() const { return screen().row_text(kMouseRow); }
  int keys() const { return keys_; }

 private:
  static std::vector<std::string> argv(std::vector<std::string> args) {
    args.insert(args.begin(), testing_pc::probe_path());
    return args;
  }

  PtyTerminal term_;
  int keys_ = 0;
};

}  // namespace e2e
