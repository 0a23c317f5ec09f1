// probe: a test program for the terminal presenter (not shipped). It shows
// every CP437 glyph and every attribute, the last key code and the mouse
// state, so that end-to-end tests can check what reaches a real terminal.
//
//   probe [--child COMMAND] [--crash] [--work MS] [--job REPORT] [--cursor-row ROW]
//
// Screen:
//   rows 0-15, columns 0-15   glyph row * 16 + column, attribute 07h
//   rows 0-15, columns 20-35  "0123456789ABCDEF"[column - 20] in attribute
//                             row * 16 + (column - 20): all 256 attributes
//   row 17                    KEY hhhh #n   (last key code, keys so far)
//   row 18                    MOUSE x y b   (driver pixels and buttons)
//   row 19                    CHILD status n (after Ctrl+R)
//   row 22                    WORKING, then FINISHED (Ctrl+W with --work)
//   cell (79, 23)             'o' / 'O', flipped by Ctrl+O (a one-cell change)
//   hardware cursor           at column 70, row 20 (or ROW)
// Keys (Ctrl keys, so that none of the keys under test is taken):
//   Ctrl+Q quit with a farewell    Ctrl+R run COMMAND through spawn
//   Ctrl+E write a line to stderr  Ctrl+V hide / show the cursor
//   Ctrl+O flip the one cell       Ctrl+S raise SIGSEGV (only with --crash)
//   Ctrl+W paint WORKING, then work MS milliseconds without waiting (BIOS
//          writes of a spinner), then paint FINISHED (only with --work)
// --job REPORT runs the probe as a job of a small shell (run_as_job below).
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/pc/console.hpp"
#include "platform/pc/dos.hpp"
#include "platform/pc/keyboard.hpp"
#include "platform/pc/mouse.hpp"
#include "platform/pc/presenter.hpp"
#include "platform/pc/process.hpp"
#include "platform/pc/spawn.hpp"
#include "platform/terminal/terminal.hpp"
#include "platform/pc/video.hpp"

namespace {

constexpr std::uint16_t kCtrlQ = 0x1011, kCtrlR = 0x1312, kCtrlE = 0x1205, kCtrlV = 0x2F16,
                        kCtrlO = 0x180F, kCtrlS = 0x1F13, kCtrlW = 0x1117;
constexpr int kCursorCol = 70, kCursorRow = 20;
constexpr int kFlipCol = 79, kFlipRow = 23;
constexpr int kWorkRow = 22, kSpinnerCol = 12;

void put(int col, int row, std::uint8_t ch, std::uint8_t attr) {
  const auto cells = pc::video::displayed();
  const std::size_t i = (static_cast<std::size_t>(row) * pc::video::cols() + col) * 2;
  cells[i] = ch;
  cells[i + 1] = attr;
}

// Text at (col, row), blank-padded to width.
void put_text(int col, int row, std::string_view text, int width, std::uint8_t attr = 0x07) {
  for (int i = 0; i < width; ++i) {
    const char c = i < static_cast<int>(text.size()) ? text[i] : ' ';
    put(col + i, row, static_cast<std::uint8_t>(c), attr);
  }
}

void draw_static() {
  for (int row = 0; row < 16; ++row) {
    for (int col = 0; col < 16; ++col) {
      put(col, row, static_cast<std::uint8_t>(row * 16 + col), 0x07);
      put(20 + col, row, static_cast<std::uint8_t>("0123456789ABCDEF"[col]),
          static_cast<std::uint8_t>(row * 16 + col));
    }
  }
  put_text(0, 21, "^Q quit  ^R child  ^E stderr  ^V cursor  ^O flip  ^S crash", 60);
  put(kFlipCol, kFlipRow, 'o', 0x07);
}

int cursor_row = kCursorRow;

void show_cursor(bool visible) {
  pc::video::set_cursor_pos(0, static_cast<std::uint8_t>(cursor_row), kCursorCol);
  pc::video::set_cursor_shape(visible ? 6 : 0x26, 7);
}

std::string hex4(std::uint16_t v) {
  char buf[8];
  std::snprintf(buf, sizeof buf, "%04X", v);
  return buf;
}

// A step that runs long without waiting: the presenter sees only the
// program's own BIOS writes.
void work(int ms) {
  put_text(0, kWorkRow, "WORKING", 14);
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
  for (unsigned n = 0; std::chrono::steady_clock::now() < end; ++n) {
    pc::video::set_cursor_pos(0, kWorkRow, kSpinnerCol);
    pc::video::write_char_attr(0, static_cast<std::uint8_t>('0' + n % 10), 0x07, 1);
  }
  put_text(0, kWorkRow, "FINISHED", 14);
}

// --job REPORT: the probe runs in a process group of its own in the
// terminal's foreground, and this process waits for it as a job-control
// shell does, stops and continues included. Each change goes to REPORT as
// a line: "job PID", "stopped SIG", "continued", "exited STATUS" or
// "signalled SIG". Returns in the child; the shell ends as the job did.
void run_as_job(const std::string& report) {
  int go[2];
  if (pipe(go) != 0) std::exit(1);
  const pid_t pid = fork();
  if (pid < 0) std::exit(1);
  if (pid == 0) {
    setpgid(0, 0);
    close(go[1]);
    char b;
    (void)!read(go[0], &b, 1);  // in the foreground now
    close(go[0]);
    return;
  }
  setpgid(pid, pid);
  std::signal(SIGTTOU, SIG_IGN);
  tcsetpgrp(0, pid);
  close(go[0]);
  close(go[1]);
  FILE* log = std::fopen(report.c_str(), "w");
  if (!log) std::exit(1);
  std::fprintf(log, "job %d\n", static_cast<int>(pid));
  std::fflush(log);
  for (;;) {
    int st = 0;
    if (waitpid(pid, &st, WUNTRACED | WCONTINUED) != pid) std::exit(1);
    if (WIFSTOPPED(st)) std::fprintf(log, "stopped %d\n", WSTOPSIG(st));
    if (WIFCONTINUED(st)) std::fprintf(log, "continued\n");
    if (WIFEXITED(st)) std::fprintf(log, "exited %d\n", WEXITSTATUS(st));
    if (WIFSIGNALED(st)) std::fprintf(log, "signalled %d\n", WTERMSIG(st));
    std::fflush(log);
    if (WIFEXITED(st)) std::exit(WEXITSTATUS(st));
    if (WIFSIGNALED(st)) std::exit(128 + WTERMSIG(st));
  }
}

struct Options {
  std::string child;
  bool crash = false;
  int work_ms = -1;  // no Ctrl+W
  std::string job_report;
};

bool parse(int argc, char** argv, Options& o) {
  for (int i = 1; i < argc; ++i) {
    const std::string_view a = argv[i];
    if (a == "--child" && i + 1 < argc) {
      o.child = argv[++i];
    } else if (a == "--crash") {
      o.crash = true;
    } else if (a == "--work" && i + 1 < argc) {
      o.work_ms = std::atoi(argv[++i]);
    } else if (a == "--job" && i + 1 < argc) {
      o.job_report = argv[++i];
    } else if (a == "--cursor-row" && i + 1 < argc) {
      cursor_row = std::atoi(argv[++i]);
    } else {
      return false;
    }
  }
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  Options opt;
  if (!parse(argc, argv, opt)) {
    std::fprintf(stderr, "usage: probe [--child COMMAND] [--crash] [--work MS] [--job REPORT] [--cursor-row ROW]\n");
    return 2;
  }
  if (!opt.job_report.empty()) run_as_job(opt.job_report);
  auto terminal = pc::open_terminal();
  if (!terminal) {
    std::fprintf(stderr, "probe: %s\n", pc::open_terminal_error().c_str());
    return 1;
  }
  pc::set_presenter(terminal.get());

  pc::video::reset();
  pc::console::reset();
  pc::keyboard::reset();
  pc::mouse::reset_model();
  draw_static();
  bool cursor_visible = true;
  show_cursor(cursor_visible);

  pc::mouse::Regs r;
  r.ax = 0;
  pc::mouse::call(r);
  r = {};
  r.ax = 1;
  pc::mouse::call(r);

  int keys = 0;
  put_text(0, 17, "KEY ---- #0", 20);
  for (;;) {
    pc::mouse::Regs m;
    m.ax = 3;
    pc::mouse::call(m);
    put_text(0, 18, "MOUSE " + std::to_string(m.cx) + " " + std::to_string(m.dx) + " " + std::to_string(m.bx), 24);

    if (!pc::keyboard::peek()) continue;
    const std::uint16_t code = pc::keyboard::read();
    if (code == kCtrlO) {  // only the one cell changes
      put(kFlipCol, kFlipRow, pc::video::displayed()[(kFlipRow * 80 + kFlipCol) * 2] == 'o' ? 'O' : 'o', 0x07);
      continue;
    }
    ++keys;
    put_text(0, 17, "KEY " + hex4(code) + " #" + std::to_string(keys), 20);
    if (code == kCtrlQ) {
      pc::dos::cls();
      pc::console::write("probe: bye\r\n");
      pc::exit_program(0, true);
    } else if (code == kCtrlR && !opt.child.empty()) {
      const pc::spawn::Result res = pc::spawn::shell_command(opt.child);
      put_text(0, 19, "CHILD status " + std::to_string(res.status), 24);
    } else if (code == kCtrlE) {
      std::fprintf(stderr, "probe: a line for stderr\n");
    } else if (code == kCtrlV) {
      cursor_visible = !cursor_visible;
      show_cursor(cursor_visible);
    } else if (code == kCtrlS && opt.crash) {
      std::raise(SIGSEGV);
    } else if (code == kCtrlW && opt.work_ms >= 0) {
      work(opt.work_ms);
      show_cursor(cursor_visible);
    }
  }
}
