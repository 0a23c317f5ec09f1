// What the terminal benchmarks share: a scratch directory with packets and
// a configuration, the program started in a pty inside it, frames timed
// from the key written to the last byte of the frame, CPU time from /proc.
#pragma once
#include <dirent.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "support/programs.hpp"
#include "support/pty_terminal.hpp"
#include "support/terminal_keys.hpp"
#include "tools/packet/packet_builder.hpp"

namespace bench {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;
using testing_pc::PtyTerminal;

// Keys as an xterm in application cursor mode sends them.
namespace key = testing_pc::keys;

inline double ms_between(Clock::time_point a, Clock::time_point b) {
  return std::chrono::duration<double, std::milli>(b - a).count();
}

// The value below which p of the samples lie (nearest rank); 0 when empty.
inline double percentile(std::vector<double> v, double p) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const auto rank = static_cast<std::size_t>(p / 100.0 * static_cast<double>(v.size() - 1) + 0.5);
  return v[std::min(rank, v.size() - 1)];
}

// CPU time (user + system) a process has used, in seconds: the scheduler's
// nanosecond count of each of its threads, else the clock ticks of stat.
inline double cpu_seconds(pid_t pid) {
  const std::string task_dir = "/proc/" + std::to_string(pid) + "/task";
  double ns = 0;
  bool found = false;
  if (DIR* d = opendir(task_dir.c_str())) {
    while (const dirent* e = readdir(d)) {
      if (e->d_name[0] == '.') continue;
      std::ifstream in(task_dir + "/" + e->d_name + "/schedstat");
      double run = 0;
      if (in >> run) {
        ns += run;
        found = true;
      }
    }
    closedir(d);
  }
  if (found) return ns / 1e9;
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  const std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  const std::size_t close_paren = stat.rfind(')');
  if (close_paren == std::string::npos) return -1;
  std::istringstream fields(stat.substr(close_paren + 2));
  std::string field;
  long ticks = 0;
  for (int i = 3; i <= 15 && fields >> field; ++i) {
    if (i == 14 || i == 15) ticks += std::stol(field);  // utime, stime
  }
  return static_cast<double>(ticks) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// Takes output until the terminal has been quiet for quiet_ms; the time the
// last byte since the mark was read off the pty (not counting the harness's
// own work on it), or `since` when nothing came.
inline Clock::time_point settle(PtyTerminal& t, int quiet_ms, Clock::time_point since) {
  for (;;) {
    const std::size_t before = t.bytes_since_mark();
    if (!t.pump(quiet_ms) || t.bytes_since_mark() == before) break;
  }
  return t.bytes_since_mark() > 0 ? t.last_output_at() : since;
}

// One key and the frame it caused.
struct Frame {
  std::size_t bytes = 0;
  double latency_ms = 0;  // key written to the last byte of the frame
};

// Writes a key and takes the frame: the first byte may take up to
// first_ms, the frame ends after quiet_ms without output.
inline Frame press(PtyTerminal& t, std::string_view keys, int quiet_ms = 15, int first_ms = 2000) {
  t.mark();
  const Clock::time_point sent = Clock::now();
  t.send(keys);
  const Clock::time_point deadline = sent + std::chrono::milliseconds(first_ms);
  while (t.bytes_since_mark() == 0 && Clock::now() < deadline) {
    if (!t.pump(static_cast<int>(std::max(1.0, ms_between(Clock::now(), deadline))))) break;
  }
  Clock::time_point last = sent;
  if (t.bytes_since_mark() > 0) last = settle(t, quiet_ms, Clock::now());
  return {t.bytes_since_mark(), ms_between(sent, last)};
}

// The cells of the emulator's screen, to count what a frame changed.
struct Snapshot {
  std::vector<testing_pc::VtScreen::Cell> cells;
};

inline Snapshot snapshot(const PtyTerminal& t) {
  Snapshot s;
  const testing_pc::VtScreen& v = t.screen();
  for (int row = 0; row < v.rows(); ++row) {
    for (int col = 0; col < v.cols(); ++col) s.cells.push_back(v.cell(col, row));
  }
  return s;
}

inline std::size_t cells_changed(const Snapshot& a, const Snapshot& b) {
  std::size_t n = 0;
  for (std::size_t i = 0; i < a.cells.size() && i < b.cells.size(); ++i) {
    const auto& x = a.cells[i];
    const auto& y = b.cells[i];
    n += x.text != y.text || x.fg != y.fg || x.bg != y.bg || x.bold != y.bold ||
         x.blink != y.blink || x.reverse != y.reverse || x.underline != y.underline;
  }
  return n;
}

// The bytes of a full repaint of the screen shown now: SIGWINCH makes the
// presenter draw everything again.
inline std::size_t repaint_bytes(PtyTerminal& t) {
  t.mark();
  t.kill(SIGWINCH);
  t.wait_until([&] { return t.bytes_since_mark() > 0; }, std::chrono::seconds(2));
  settle(t, 50, Clock::now());
  return t.bytes_since_mark();
}

// A scratch directory: packets/, one working directory per session (the
// program extracts into its current directory), and a configuration.
class Workspace {
 public:
  explicit Workspace(std::string_view tag)
      : root_(fs::temp_directory_path() / ("quillpak-bench-" + std::string(tag) + "-" +
                                           std::to_string(::getpid()))) {
    fs::remove_all(root_);
    fs::create_directories(packets());
    std::ofstream cfg(config(), std::ios::binary);
    cfg << packets().string() << "/\r\nN\r\ntrue %1\r\n";
  }
  ~Workspace() {
    std::error_code ec;
    fs::remove_all(root_, ec);
  }
  Workspace(const Workspace&) = delete;
  Workspace& operator=(const Workspace&) = delete;

  fs::path root() const { return root_; }
  fs::path packets() const { return root_ / "packets"; }
  fs::path config() const { return root_ / "quillpak.cfg"; }

  // Starts a program in a new working directory of its own.
  std::unique_ptr<PtyTerminal> start(std::vector<std::string> argv, std::vector<std::string> env = {}) {
    const fs::path cwd = root_ / ("run" + std::to_string(++runs_));
    fs::create_directories(cwd);
    const fs::path back = fs::current_path();
    fs::current_path(cwd);
    PtyTerminal::Options o;
    o.env = std::move(env);
    auto t = std::make_unique<PtyTerminal>(std::move(argv), o);
    fs::current_path(back);
    return t;
  }

  // The reader with this workspace's configuration.
  std::unique_ptr<PtyTerminal> start_reader() {
    return start({testing_pc::quillpak_path()}, {"QUILLPAK_CFG=" + config().string()});
  }

 private:
  fs::path root_;
  int runs_ = 0;
};

inline bool write_packet(const fs::path& path, const std::vector<packet::Message>& messages) {
  return packet::write_zip(path.string(), {{"tidepost.msg", packet::message_file(messages)}});
}

// Text that each screen shows once it is complete.
namespace shows {
inline constexpr std::string_view kTitle = "Kelp BBS v4.2x Systems";
inline constexpr std::string_view kMenu = "INSTRUCTIONS";
inline constexpr std::string_view kPacketList = "Select Packet to Read";
inline constexpr std::string_view kReader = "Use Arrow Keys To Scroll";
inline constexpr std::string_view kList = "ESC or Q to Exit";
inline constexpr std::string_view kHelp = "Quillpak HELP";
inline constexpr std::string_view kOptions = "CONFIGURATION OPTIONS";
inline constexpr std::string_view kInformation = "AUTHOR INFORMATION";
}  // namespace shows

// From the start of the reader to the first message of the first packet.
inline bool open_first_packet(PtyTerminal& t, std::chrono::milliseconds timeout = std::chrono::seconds(10)) {
  if (!t.wait_for_text(shows::kTitle, timeout)) return false;
  t.send(" ");
  if (!t.wait_for_text(shows::kMenu, timeout)) return false;
  t.send(key::kEnter);  // READ MESSAGES, the item the menu starts on
  if (!t.wait_for_text(shows::kPacketList, timeout)) return false;
  t.send(key::kEnter);
  if (!t.wait_for_text(shows::kReader, timeout)) return false;
  settle(t, 50, Clock::now());
  return true;
}

}  // namespace bench
