// Idle CPU of a program waiting for input in a terminal: the probe tool runs
// in a pty for 5 seconds with nothing typed; its user + system time must stay
// under 1% of the wall time. The probe's path may be given in QUILLPAK_PROBE;
// by default it is the build's probe.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "pty_session.hpp"
#include "support/pty_terminal.hpp"

namespace {

constexpr auto kIdleTime = std::chrono::seconds(5);
constexpr double kLimitPercent = 1.0;

std::string probe_path() {
  if (const char* p = std::getenv("QUILLPAK_PROBE")) return p;
  return testing_pc::probe_path();
}

void BM_ProbeIdleCpu(benchmark::State& state) {
  for (auto _ : state) {
    bench::PtyTerminal t({probe_path()});
    if (!t.started() || !t.wait_for_text("KEY ----")) {
      state.SkipWithError("the probe showed nothing");
      return;
    }
    t.pump(300);  // the rest of the first frame
    const std::size_t first_frame = t.bytes_since_mark();
    const double before = bench::cpu_seconds(t.pid());
    t.mark();
    const auto t0 = bench::Clock::now();
    while (bench::Clock::now() - t0 < kIdleTime) t.pump(100);
    const double after = bench::cpu_seconds(t.pid());
    const double wall = std::chrono::duration<double>(bench::Clock::now() - t0).count();

    const double percent = 100.0 * (after - before) / wall;
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = percent;
    state.counters["first_frame_bytes"] = static_cast<double>(first_frame);
    state.counters["idle_bytes"] = static_cast<double>(t.bytes_since_mark());
    if (before < 0 || after < 0) {
      state.SkipWithError("the probe ended while idle");
    } else if (percent >= kLimitPercent) {
      state.SkipWithError("idle CPU at or above 1%");
    }
  }
}
BENCHMARK(BM_ProbeIdleCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
