// Lists and navigation on a packet of 100,000 messages, in the built
// program in a pty, each step timed from the key written to the last byte
// of its frame and set against one sequential read of the message file
// (cat to /dev/null). The largest sub holds 40,000 messages:
//   sub_list     F1 (every header of the file is read)
//   title_list   F2 in the largest sub
//   skip_sub     Space on its first message (over the rest of the sub)
//   back_one     F3 on its last message (from the start of the sub)
// The session runs under /usr/bin/time, which gives the peak memory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <fstream>

#include "bench/pty_session.hpp"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::PtyTerminal;
namespace key = bench::key;

constexpr int kLargestSub = 40000;
constexpr int kOtherSubs = 6, kPerOtherSub = 10000;
constexpr int kRepeats = 5;
constexpr auto kStepTimeout = std::chrono::seconds(30);

std::vector<packet::Message> large_messages() {
  std::vector<packet::Message> all = packet::generated(1, kLargestSub);
  for (packet::Message& m : packet::generated(1 + kOtherSubs, kPerOtherSub)) {
    if (m.sub != "Conference 1") all.push_back(std::move(m));
  }
  return all;
}

// Writes keys and waits until the screen shows `text` (on the header box's
// message line, when in_header); the time from the key to the last byte of
// the frame, or -1.
double step_ms(PtyTerminal& t, std::string_view keys, std::string_view text, bool in_header = false) {
  t.mark();
  const Clock::time_point sent = Clock::now();
  t.send(keys);
  const auto shown = [&] {
    if (!in_header) return t.screen().contains(text);
    return t.screen().row_text(2).find(" " + std::string(text)) != std::string::npos;
  };
  if (!t.wait_until(shown, kStepTimeout)) return -1;
  return bench::ms_between(sent, bench::settle(t, 30, Clock::now()));
}

// Wall time of `cat path > /dev/null`.
double cat_ms(const std::string& path) {
  const Clock::time_point t0 = Clock::now();
  const pid_t pid = fork();
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    dup2(null, 1);
    execlp("cat", "cat", path.c_str(), static_cast<char*>(nullptr));
    _exit(127);
  }
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  return bench::ms_between(t0, Clock::now());
}

struct Figures {
  std::vector<double> sub_list, title_list, skip_sub, back_one;
};

bool all_found(const std::vector<double>& v) {
  return !v.empty() && bench::percentile(v, 0) >= 0;
}

void BM_LargePacket(benchmark::State& state) {
  bench::Workspace ws("large");
  const std::string file = packet::message_file(large_messages());
  if (!packet::write_zip((ws.packets() / "LARGE.QZ1").string(), {{"tidepost.msg", file}})) {
    return state.SkipWithError("cannot write the packet");
  }
  const std::string rss_file = (ws.root() / "peak-rss").string();
  for (auto _ : state) {
    auto t = ws.start({"/usr/bin/time", "-f", "%M", "-o", rss_file, testing_pc::quillpak_path()},
                      {"QUILLPAK_CFG=" + ws.config().string()});
    if (!t->wait_for_text(bench::shows::kTitle, kStepTimeout) ||
        step_ms(*t, " ", bench::shows::kMenu) < 0 || step_ms(*t, key::kEnter, bench::shows::kPacketList) < 0) {
      return state.SkipWithError("did not reach the packet list");
    }
    const double open_ms = step_ms(*t, key::kEnter, bench::shows::kReader);  // extraction included
    if (open_ms < 0) return state.SkipWithError("did not reach the reader");

    Figures f;
    const std::string first = "1/" + std::to_string(kLargestSub) + ":";
    const std::string last = std::to_string(kLargestSub) + "/" + std::to_string(kLargestSub) + ":";
    for (int i = 0; i < kRepeats; ++i) {
      f.sub_list.push_back(step_ms(*t, key::kF1, "Conference 7"));
      step_ms(*t, "q", first, true);
      f.title_list.push_back(step_ms(*t, key::kF2, "Message 10 of conference 1"));
      step_ms(*t, "q", first, true);
      f.skip_sub.push_back(step_ms(*t, " ", "Sub Name: Conference 2"));
      // Back to the first message of the largest sub through the sub list.
      step_ms(*t, key::kF1, "Conference 7");
      step_ms(*t, key::kEnter, first, true);
    }
    step_ms(*t, key::kF2, "Message 10 of conference 1");
    step_ms(*t, key::kEnd, "Message 40000 of conference 1");
    step_ms(*t, key::kEnter, last, true);
    for (int i = 1; i <= kRepeats; ++i) {
      const std::string shown = std::to_string(kLargestSub - i) + "/" + std::to_string(kLargestSub) + ":";
      f.back_one.push_back(step_ms(*t, key::kF3, shown, true));
    }
    if (!all_found(f.sub_list) || !all_found(f.title_list) || !all_found(f.skip_sub) ||
        !all_found(f.back_one)) {
      return state.SkipWithError("a step did not show its screen");
    }

    // The message file the program read, in its working directory.
    std::vector<double> cat;
    const fs::path msg = ws.root() / "run1" / "tidepost.msg";
    for (int i = 0; i < kRepeats; ++i) cat.push_back(cat_ms(msg.string()));

    step_ms(*t, "q", "INSTRUCTIONS");
    t->send(std::string(key::kRight) + "\r");  // EXIT TO DOS
    t->wait_exit(std::chrono::seconds(10));
    std::ifstream rss(rss_file);
    double peak_kb = -1;
    rss >> peak_kb;

    state.SetIterationTime(open_ms / 1000.0);
    state.counters["messages"] = kLargestSub + kOtherSubs * kPerOtherSub;
    state.counters["file_bytes"] = static_cast<double>(file.size());
    state.counters["cat_ms"] = bench::percentile(cat, 50);
    state.counters["open_ms"] = open_ms;
    state.counters["sub_list_ms"] = bench::percentile(f.sub_list, 50);
    state.counters["sub_list_max_ms"] = bench::percentile(f.sub_list, 100);
    state.counters["title_list_ms"] = bench::percentile(f.title_list, 50);
    state.counters["title_list_max_ms"] = bench::percentile(f.title_list, 100);
    state.counters["skip_sub_ms"] = bench::percentile(f.skip_sub, 50);
    state.counters["skip_sub_max_ms"] = bench::percentile(f.skip_sub, 100);
    state.counters["back_one_ms"] = bench::percentile(f.back_one, 50);
    state.counters["back_one_max_ms"] = bench::percentile(f.back_one, 100);
    state.counters["peak_rss_kb"] = peak_kb;
  }
}
BENCHMARK(BM_LargePacket)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
