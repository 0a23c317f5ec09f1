// The sub list on the side-by-side packet (20 subs of equal size, bodies of
// about 500 bytes), in the built program in a pty, each step timed from the
// key written to the last byte of its frame (medians):
//   sub_list_first_ms  F1 once the packet's first message is shown
//   sub_list_later_ms  F1 again, after q back to the message
//   last_sub_ms        F1 End Enter to the last sub's first message
//   first_sub_ms       F1 Enter back to the first sub
// QUILLPAK_PROGRAM names another build of the program to measure (an older
// one, for figures before and after a change).
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>

#include "bench/peer_packets.hpp"
#include "bench/pty_session.hpp"
#include "bench/reader_drivers.hpp"
#include "bench/session_view.hpp"

namespace {

using bench::Clock;
using bench::Moves;

constexpr int kLaterLists = 5, kLastSubs = 5;
constexpr auto kStepTimeout = std::chrono::seconds(60);

std::string program() {
  const char* v = std::getenv("QUILLPAK_PROGRAM");
  return v && *v ? v : testing_pc::quillpak_path();
}

// Key to the last byte of each move's frame, summed; -1 when one did not come.
double moves_ms(bench::SessionView& v, const Moves& moves) {
  double total = 0;
  for (const bench::Move& m : moves) {
    v.mark();
    const Clock::time_point sent = Clock::now();
    v.terminal().send(m.keys);
    const bool came = m.done ? v.terminal().wait_until([&] { return m.done(v.screen()); }, kStepTimeout)
                             : v.terminal().wait_until([&] { return v.terminal().bytes_since_mark() > 0; },
                                                       std::chrono::seconds(2));
    if (!came) return -1;
    total += bench::ms_between(sent, bench::settle(v.terminal(), 30, Clock::now()));
  }
  return total;
}

void BM_SubList(benchmark::State& state) {
  const int total = static_cast<int>(state.range(0));
  bench::Workspace ws("sub-table-" + std::to_string(total));
  if (!bench::write_our_packet(ws.packets() / "KELP.QZ1", bench::peer_messages(total))) {
    return state.SkipWithError("cannot write the packet");
  }
  const bench::Driver d = bench::our_driver(program(), ws.config().string(), bench::kPeerSubs);
  std::vector<double> first, later, last_sub, first_sub;
  for (auto _ : state) {
    auto t = ws.start(d.argv, d.env);
    bench::SessionView v(*t);
    if (moves_ms(v, d.to_packet_list) < 0 || moves_ms(v, d.open) < 0) {
      std::fprintf(stderr, "the screen:\n%s\n", v.screen().text().c_str());
      return state.SkipWithError("did not reach the reader");
    }
    first.push_back(moves_ms(v, d.sub_list));
    moves_ms(v, d.sub_back);
    for (int i = 0; i < kLaterLists; ++i) {
      later.push_back(moves_ms(v, d.sub_list));
      moves_ms(v, d.sub_back);
    }
    for (int i = 0; i < kLastSubs; ++i) {
      last_sub.push_back(moves_ms(v, d.last_sub));
      first_sub.push_back(moves_ms(v, d.first_sub));
    }
    moves_ms(v, d.quit);
    t->wait_exit(std::chrono::seconds(10));
    if (bench::percentile(first, 0) < 0 || bench::percentile(later, 0) < 0 ||
        bench::percentile(last_sub, 0) < 0 || bench::percentile(first_sub, 0) < 0) {
      return state.SkipWithError("a step did not show its screen");
    }
    state.SetIterationTime(bench::percentile(later, 50) / 1000.0);
  }
  state.counters["messages"] = total;
  state.counters["sub_list_first_ms"] = bench::percentile(first, 50);
  state.counters["sub_list_later_ms"] = bench::percentile(later, 50);
  state.counters["last_sub_ms"] = bench::percentile(last_sub, 50);
  state.counters["first_sub_ms"] = bench::percentile(first_sub, 50);
}
BENCHMARK(BM_SubList)->Arg(100000)->Iterations(3)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
