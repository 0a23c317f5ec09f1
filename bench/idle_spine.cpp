// Idle CPU of the program itself at its waits: the title screen, the main
// menu, the first options prompt and the information box. quillpak runs in
// a pty, is brought to the screen by its keys, then left alone for 3
// seconds; its user + system time must stay under 1% of the wall time.
// The binary may be given in QUILLPAK_BIN; by default it is the build's.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

constexpr auto kIdleTime = std::chrono::seconds(3);
constexpr double kLimitPercent = 1.0;

std::string quillpak_path() {
  if (const char* p = std::getenv("QUILLPAK_BIN")) return p;
  std::error_code ec;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (ec) return "quillpak";
  return (self.parent_path().parent_path() / "quillpak").string();  // build/bench -> build
}

double cpu_seconds(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/stat");
  std::string stat((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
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

// The program in a new 80 x 25 pty, its configuration in a file of its own.
class Session {
 public:
  Session(const std::string& path, const std::string& config) {
    master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return;
    const std::string slave = ptsname(master_);
    winsize ws{};
    ws.ws_row = 25;
    ws.ws_col = 80;
    ioctl(master_, TIOCSWINSZ, &ws);
    pid_ = fork();
    if (pid_ == 0) {
      setsid();
      const int fd = open(slave.c_str(), O_RDWR);
      if (fd < 0) _exit(126);
      ioctl(fd, TIOCSCTTY, 0);
      dup2(fd, 0);
      dup2(fd, 1);
      dup2(fd, 2);
      if (fd > 2) close(fd);
      setenv("TERM", "xterm-256color", 1);
      setenv("QUILLPAK_CFG", config.c_str(), 1);
      execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
      _exit(127);
    }
  }
  ~Session() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      int status = 0;
      waitpid(pid_, &status, 0);
    }
    if (master_ >= 0) close(master_);
  }
  Session(const Session&) = delete;
  Session& operator=(const Session&) = delete;

  bool started() const { return pid_ > 0; }
  pid_t pid() const { return pid_; }

  void send(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = write(master_, bytes.data(), bytes.size());
      if (n <= 0) return;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
  }

  // Reads output until it has been quiet for quiet_ms; the byte count.
  std::size_t drain(int quiet_ms, std::string* into = nullptr) {
    std::size_t total = 0;
    char buf[65536];
    for (;;) {
      pollfd fd{master_, POLLIN, 0};
      if (poll(&fd, 1, quiet_ms) <= 0) return total;
      const ssize_t n = read(master_, buf, sizeof buf);
      if (n <= 0) return total;
      total += static_cast<std::size_t>(n);
      if (into) into->append(buf, static_cast<std::size_t>(n));
    }
  }

 private:
  pid_t pid_ = -1;
  int master_ = -1;
};

struct Screen {
  const char* name;
  std::vector<const char*> keys;  // each followed by a pause
  const char* marker;             // a text of the screen, as the terminal got it
};

const Screen kScreens[] = {
    {"title", {}, "OFF-LINE Mail Reader For"},
    {"menu", {" "}, "INSTRUCTIONS"},
    {"options_prompt", {" ", "\x1b[D", "\r"}, "Directory Where Your Mail Packets Reside"},
    {"information_box", {" ", "\x1b[C", "\x1b[C", "\r"}, "AUTHOR INFORMATION"},
};

void BM_SpineIdleCpu(benchmark::State& state) {
  const Screen& screen = kScreens[state.range(0)];
  state.SetLabel(screen.name);
  const std::filesystem::path config =
      std::filesystem::temp_directory_path() /
      ("quillpak-bench-" + std::to_string(getpid()) + ".cfg");
  for (auto _ : state) {
    Session s(quillpak_path(), config.string());
    if (!s.started()) {
      state.SkipWithError("could not start quillpak in a pty");
      return;
    }
    std::string shown;
    s.drain(500, &shown);
    for (const char* key : screen.keys) {
      shown.clear();
      s.send(key);
      s.drain(300, &shown);
    }
    const double before = cpu_seconds(s.pid());
    const auto t0 = std::chrono::steady_clock::now();
    const std::size_t idle_bytes =
        s.drain(static_cast<int>(kIdleTime / std::chrono::milliseconds(1)));
    std::this_thread::sleep_until(t0 + kIdleTime);
    const double after = cpu_seconds(s.pid());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    const double percent = 100.0 * (after - before) / wall;
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = percent;
    state.counters["idle_bytes"] = static_cast<double>(idle_bytes);
    if (shown.find(screen.marker) == std::string::npos || before < 0) {
      state.SkipWithError("quillpak did not show the screen");
    } else if (percent >= kLimitPercent) {
      state.SkipWithError("idle CPU at or above 1%");
    }
  }
  std::filesystem::remove(config);
}
BENCHMARK(BM_SpineIdleCpu)
    ->DenseRange(0, 3)
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
