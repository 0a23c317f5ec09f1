// Bytes against curses itself, with no other program needed: the reader
// goes through a fixed road in a pty (the menu, READ MESSAGES, a packet, a
// long message scrolled line by line, PgDn, the sub and title lists, the
// help box, the next messages); after each key the screen the emulator
// shows is taken as the frame, and ncurses draws the same frames on a pty
// of its own (CursesReplay). Both byte counts per step go to stderr as a
// table; the counters give the totals and their ratio (goal at or under 1).
#include <benchmark/benchmark.h>

#include <cstdio>

#include "bench/curses_replay.hpp"
#include "bench/peer_packets.hpp"
#include "bench/pty_session.hpp"
#include "bench/session_view.hpp"

namespace {

using bench::Clock;
namespace key = bench::key;
namespace shows = bench::shows;

struct RoadStep {
  std::string what;
  std::string keys;
  std::string shown;  // what the screen shows once the step is done ("" to take the frame as it settles)
};

std::vector<RoadStep> road() {
  std::vector<RoadStep> r = {
      {"start: the title screen", "", std::string(shows::kTitle)},
      {"Space: the main menu", " ", std::string(shows::kMenu)},
      {"Enter: READ MESSAGES, the packet list", std::string(key::kEnter), std::string(shows::kPacketList)},
      {"Enter: the packet opens on a long message", std::string(key::kEnter), std::string(shows::kReader)},
  };
  for (int i = 1; i <= 20; ++i) r.push_back({"Down " + std::to_string(i), std::string(key::kDown), ""});
  for (int i = 1; i <= 3; ++i) r.push_back({"PgDn " + std::to_string(i), std::string(key::kPgDn), ""});
  r.push_back({"F1: the sub list", std::string(key::kF1), std::string(shows::kList)});
  r.push_back({"q: back to the message", "q", std::string(shows::kReader)});
  r.push_back({"F2: the title list", std::string(key::kF2), std::string(shows::kList)});
  r.push_back({"q: back to the message", "q", std::string(shows::kReader)});
  r.push_back({"H: the help box", "h", std::string(shows::kHelp)});
  r.push_back({"a key: the help box closes", "x", std::string(shows::kReader)});
  for (int n = 2; n <= 6; ++n) {
    r.push_back({"Enter: next message " + std::to_string(n), std::string(key::kEnter),
                 " " + std::to_string(n) + "/50:"});
  }
  return r;
}

// Sends the keys and takes the frame: until the text shows (if any), then
// until the output has been quiet for a while.
std::size_t take_step(bench::SessionView& v, const RoadStep& s) {
  bench::PtyTerminal& t = v.terminal();
  v.mark();
  if (!s.keys.empty()) t.send(s.keys);
  const bool came = s.shown.empty() ? t.wait_until([&] { return t.bytes_since_mark() > 0; }, std::chrono::seconds(2))
                                    : t.wait_until([&] { return v.screen().contains(s.shown); }, std::chrono::seconds(10));
  if (!came) return 0;
  bench::settle(t, 40, Clock::now());
  return t.bytes_since_mark();
}

void BM_CursesAnchor(benchmark::State& state) {
  bench::Workspace ws("anchor");
  if (!bench::write_our_packet(ws.packets() / "ROAD.QZ1", bench::peer_messages(1000))) {
    return state.SkipWithError("cannot write the packet");
  }
  for (auto _ : state) {
    auto t = ws.start_reader();
    bench::SessionView view(*t);  // frames as a terminal shows them, REP included
    bench::CursesReplay curses;
    if (!curses.ok()) return state.SkipWithError("ncurses did not start on its pty");
    std::size_t ours_total = 0, curses_total = 0;
    int mismatched = 0;
    std::fprintf(stderr, "| step | ours (B) | curses (B) | ratio |\n|---|---|---|---|\n");
    for (const RoadStep& s : road()) {
      const std::size_t ours = take_step(view, s);
      if (ours == 0) return state.SkipWithError(("the step did not show its screen: " + s.what).c_str());
      const bench::ScreenFrame frame = bench::frame_of(view.screen());
      const std::size_t theirs = curses.draw(frame);
      mismatched += bench::cells_differing(frame, curses.shown());
      ours_total += ours;
      curses_total += theirs;
      std::fprintf(stderr, "| %s | %zu | %zu | %.2f |\n", s.what.c_str(), ours, theirs,
                   theirs ? static_cast<double>(ours) / static_cast<double>(theirs) : 0.0);
    }
    std::fprintf(stderr, "| total | %zu | %zu | %.2f |\n", ours_total, curses_total,
                 static_cast<double>(ours_total) / static_cast<double>(curses_total));
    if (mismatched > 0) std::fprintf(stderr, "curses' screens differ from the frames in %d cells\n", mismatched);
    state.counters["steps"] = static_cast<double>(road().size());
    state.counters["ours_bytes"] = static_cast<double>(ours_total);
    state.counters["curses_bytes"] = static_cast<double>(curses_total);
    state.counters["ratio"] = static_cast<double>(ours_total) / static_cast<double>(curses_total);
    state.counters["replay_cells_differing"] = mismatched;
    state.SetIterationTime(1);
  }
}
BENCHMARK(BM_CursesAnchor)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
