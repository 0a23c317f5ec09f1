// Idle CPU of a program waiting for input in a terminal: the probe tool runs
// in a pty for 5 seconds with nothing typed; its user + system time must stay
// under 1% of the wall time. The probe's path may be given in QUILLPAK_PROBE;
// by default it is the build's probe beside this benchmark's folder.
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
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

namespace {

constexpr auto kIdleTime = std::chrono::seconds(5);
constexpr double kLimitPercent = 1.0;

std::string probe_path() {
  if (const char* p = std::getenv("QUILLPAK_PROBE")) return p;
  char self[4096];
  const ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
  if (n <= 0) return "probe";
  std::string dir(self, static_cast<std::size_t>(n));
  dir = dir.substr(0, dir.rfind('/'));           // build/bench
  return dir.substr(0, dir.rfind('/')) + "/probe";  // build/probe
}

// CPU seconds (user + system) used so far by a process, from /proc.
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

// A program in a new pty of 80 x 25; the master side, or -1.
struct Child {
  pid_t pid = -1;
  int master = -1;
};

Child start_in_pty(const std::string& path) {
  Child c;
  c.master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (c.master < 0 || grantpt(c.master) != 0 || unlockpt(c.master) != 0) return c;
  const std::string slave = ptsname(c.master);
  winsize ws{};
  ws.ws_row = 25;
  ws.ws_col = 80;
  ioctl(c.master, TIOCSWINSZ, &ws);
  c.pid = fork();
  if (c.pid == 0) {
    setsid();
    const int fd = open(slave.c_str(), O_RDWR);
    if (fd < 0) _exit(126);
    ioctl(fd, TIOCSCTTY, 0);
    dup2(fd, 0);
    dup2(fd, 1);
    dup2(fd, 2);
    if (fd > 2) close(fd);
    setenv("TERM", "xterm-256color", 1);
    execl(path.c_str(), path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  return c;
}

// Reads what the program writes until it has been quiet for quiet_ms.
std::size_t drain(int master, int quiet_ms) {
  std::size_t total = 0;
  char buf[65536];
  for (;;) {
    pollfd fd{master, POLLIN, 0};
    if (poll(&fd, 1, quiet_ms) <= 0) return total;
    const ssize_t n = read(master, buf, sizeof buf);
    if (n <= 0) return total;
    total += static_cast<std::size_t>(n);
  }
}

void BM_ProbeIdleCpu(benchmark::State& state) {
  for (auto _ : state) {
    Child c = start_in_pty(probe_path());
    if (c.pid <= 0) {
      state.SkipWithError("could not start the probe in a pty");
      return;
    }
    const std::size_t first_frame = drain(c.master, 300);
    const double before = cpu_seconds(c.pid);
    const auto t0 = std::chrono::steady_clock::now();
    const std::size_t idle_bytes = drain(c.master, static_cast<int>(kIdleTime / std::chrono::milliseconds(1)));
    std::this_thread::sleep_until(t0 + kIdleTime);
    const double after = cpu_seconds(c.pid);
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
    kill(c.pid, SIGTERM);
    int status = 0;
    waitpid(c.pid, &status, 0);
    close(c.master);

    const double percent = 100.0 * (after - before) / wall;
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = percent;
    state.counters["first_frame_bytes"] = static_cast<double>(first_frame);
    state.counters["idle_bytes"] = static_cast<double>(idle_bytes);
    if (first_frame == 0 || before < 0) {
      state.SkipWithError("the probe showed nothing");
    } else if (percent >= kLimitPercent) {
      state.SkipWithError("idle CPU at or above 1%");
    }
  }
}
BENCHMARK(BM_ProbeIdleCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
