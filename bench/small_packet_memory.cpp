// Peak memory (resident set, from /usr/bin/time) of a session on a small
// packet: 1,000 messages in 20 subs, bodies of about 500 bytes; the title,
// the menu, the packet, five messages, the sub list, the title list, out.
// The peer (a curses reader) took 4.05 MiB on an equivalent packet.
#include <benchmark/benchmark.h>

#include <fstream>

#include "bench/pty_session.hpp"

namespace {

namespace key = bench::key;
constexpr auto kStepTimeout = std::chrono::seconds(30);

bool step(bench::PtyTerminal& t, std::string_view keys, std::string_view text) {
  t.send(keys);
  if (!t.wait_for_text(text, kStepTimeout)) return false;
  bench::settle(t, 30, bench::Clock::now());
  return true;
}

// The reader under /usr/bin/time, which writes its peak resident set in KiB
// to `rss_file` when it ends.
std::unique_ptr<bench::PtyTerminal> start_timed(bench::Workspace& ws, const std::string& rss_file) {
  return ws.start({"/usr/bin/time", "-f", "%M", "-o", rss_file, testing_pc::quillpak_path()},
                  {"QUILLPAK_CFG=" + ws.config().string()});
}

void BM_SmallPacketMemory(benchmark::State& state) {
  bench::Workspace ws("small");
  const std::vector<packet::Message> messages = packet::generated(20, 50, 13);
  const std::string file = packet::message_file(messages);
  if (!bench::write_packet(ws.packets() / "SMALL.QZ1", messages)) return state.SkipWithError("no packet");
  const std::string rss_file = (ws.root() / "peak-rss").string();
  for (auto _ : state) {
    auto t = start_timed(ws, rss_file);
    const bool reached =
        t->wait_for_text(bench::shows::kTitle, kStepTimeout) && step(*t, " ", bench::shows::kMenu) &&
        step(*t, key::kEnter, bench::shows::kPacketList) && step(*t, key::kEnter, bench::shows::kReader) &&
        step(*t, std::string(5, '\r'), "6/50: Message 6 of conference 1") &&
        step(*t, key::kF1, "Conference 9") && step(*t, "q", "6/50:") &&
        step(*t, key::kF2, "Message 10 of conference 1") && step(*t, "q", "6/50:") &&
        step(*t, "q", bench::shows::kMenu);
    if (!reached) return state.SkipWithError("a step did not show its screen");
    t->send(std::string(key::kRight) + "\r");  // EXIT TO DOS
    t->wait_exit(std::chrono::seconds(10));
    std::ifstream rss(rss_file);
    double peak_kb = -1;
    rss >> peak_kb;
    state.counters["messages"] = static_cast<double>(messages.size());
    state.counters["file_bytes"] = static_cast<double>(file.size());
    state.counters["peak_rss_kb"] = peak_kb;
  }
}
BENCHMARK(BM_SmallPacketMemory)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
