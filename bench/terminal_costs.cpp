// What the reader costs at a real terminal, measured on the built program in
// a pty whose output feeds a libvterm screen:
//   BM_IdleCpu     CPU used over 5 seconds in the waits that idle_reader
//                  does not cover: the title list, the ANSI view and the
//                  library's error prompt (all at once, one process each;
//                  the goal is 0, the limit 0.5%)
//   BM_Key/...     bytes sent per key (Down, the next message, PgDn, End,
//                  the list marker, the help box) against a full repaint of
//                  the same screen and against the cells that changed; key-to-frame
//                  latency (key written to the last byte of the frame),
//                  median and p99 over 200 presses
//   BM_StartUp     start to the first complete title screen, against the
//                  probe's start to its first frame
// Figures are counters; scripts/bench turns them into the table.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <functional>
#include <map>
#include <thread>

#include "bench/pty_session.hpp"

namespace {

using bench::Clock;
using bench::PtyTerminal;
using bench::Workspace;
namespace key = bench::key;
namespace shows = bench::shows;

constexpr auto kIdleTime = std::chrono::seconds(5);
constexpr int kPresses = 200;
constexpr int kStartRuns = 10;
constexpr std::string_view kLastLine = "-- end of the long message --";

// Lines of prose-like text that differ from each other, as real messages
// do (a repeated line would make a scroll look cheaper than it is).
std::vector<std::string> text_lines(int count, unsigned seed) {
  static constexpr const char* kWords[] = {
      "the", "board", "packet", "reply", "modem", "caller", "sysop", "upload", "night", "door",
      "message", "and", "of", "to", "a", "conference", "download", "speed", "line", "noise",
      "baud", "menu", "file", "answer", "thanks", "everyone", "who", "wrote", "in", "about",
      "weekend", "meeting", "harbour", "kelp", "tidepost", "reader", "screen", "colour"};
  std::vector<std::string> lines;
  unsigned x = seed * 2654435761u + 1;
  auto next = [&x] { return (x = x * 1103515245u + 12345u) >> 16; };
  for (int l = 0; l < count; ++l) {
    std::string line;
    const std::size_t width = 40 + next() % 37;
    while (line.size() < width) {
      if (!line.empty()) line += ' ';
      line += kWords[next() % std::size(kWords)];
    }
    if (next() % 9 == 0) line.clear();  // paragraphs
    lines.push_back(line.substr(0, 76));
  }
  return lines;
}

// Sub 1: a message of 420 lines (400 rows of window) and 299 short ones,
// so its title list is long; subs 2 to 12: three messages each.
std::vector<packet::Message> bench_messages() {
  std::vector<packet::Message> out;
  unsigned seed = 1;
  auto message = [&seed](std::string sub, std::string title, int lines) {
    packet::Message m;
    m.sub = std::move(sub);
    m.title = std::move(title);
    m.from = "The Sysop";
    m.date = "12/31/91 09:00";
    m.lines = text_lines(lines, seed++);
    return m;
  };
  out.push_back(message("Bench Long Sub", "A message of 400 rows", 420));
  out.back().lines.back() = kLastLine;
  for (int n = 2; n <= 300; ++n) out.push_back(message("Bench Long Sub", "Short " + std::to_string(n), 3));
  for (int s = 2; s <= 12; ++s) {
    for (int n = 1; n <= 3; ++n) {
      out.push_back(message("Bench Sub " + std::to_string(s), "Note " + std::to_string(n), 3));
    }
  }
  return out;
}

std::unique_ptr<Workspace> make_workspace(std::string_view tag) {
  auto ws = std::make_unique<Workspace>(tag);
  if (!bench::write_packet(ws->packets() / "BENCH.QZ1", bench_messages())) return nullptr;
  return ws;
}

// --- Idle CPU in each wait ---------------------------------------------

using Session = std::unique_ptr<PtyTerminal>;

bool in_reader(Session& t) { return bench::open_first_packet(*t); }

bool then(Session& t, std::string_view keys, std::string_view shown) {
  t->send(keys);
  return t->wait_for_text(shown);
}

struct Wait {
  const char* name;
  std::function<bool(Workspace&, Session&)> reach;
};

const std::vector<Wait>& waits() {
  static const std::vector<Wait> all = {
      {"title_list", [](Workspace& ws, Session& t) {
         t = ws.start_reader();
         return in_reader(t) && then(t, key::kF2, "Short 9");
       }},
      {"ansi_view", [](Workspace& ws, Session& t) {
         t = ws.start_reader();
         return in_reader(t) && then(t, "v", kLastLine);
       }},
      {"error_prompt", [](Workspace& ws, Session& t) {
         t = ws.start({QUILLPAK_ERROR_PROMPT_WAIT});
         return t->wait_for_text("Press Ctrl-C to exit, Enter to continue?");
       }},
  };
  return all;
}

void BM_IdleCpu(benchmark::State& state) {
  auto ws = make_workspace("idle");
  if (!ws) return state.SkipWithError("cannot write the packet");
  for (auto _ : state) {
    std::vector<Session> sessions(waits().size());
    for (std::size_t i = 0; i < waits().size(); ++i) {
      if (!waits()[i].reach(*ws, sessions[i])) {
        return state.SkipWithError((std::string("did not reach the wait: ") + waits()[i].name).c_str());
      }
      bench::settle(*sessions[i], 200, Clock::now());
      sessions[i]->mark();
    }
    std::vector<double> before;
    for (const Session& t : sessions) before.push_back(bench::cpu_seconds(t->pid()));
    const Clock::time_point t0 = Clock::now();
    while (Clock::now() - t0 < kIdleTime) {
      for (const Session& t : sessions) t->pump(0);
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    const double wall = std::chrono::duration<double>(Clock::now() - t0).count();
    for (std::size_t i = 0; i < sessions.size(); ++i) {
      const double used = bench::cpu_seconds(sessions[i]->pid()) - before[i];
      const std::string name = waits()[i].name;
      state.counters[name + "_cpu_pct"] = 100.0 * used / wall;
      state.counters[name + "_idle_bytes"] = static_cast<double>(sessions[i]->bytes_since_mark());
    }
    state.SetIterationTime(wall);
  }
}
BENCHMARK(BM_IdleCpu)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

// --- Bytes and latency per key -----------------------------------------

struct Step {
  std::string_view keys;
  bool measured;
};

struct KeyCase {
  const char* name;
  std::string_view enter;  // from the first message to the screen where the key acts
  std::string_view shown;  // what that screen shows
  std::vector<Step> cycle;  // repeated until kPresses measured presses
};

std::vector<Step> pgdn_cycle() {
  // 25 pages from the top stay inside the 400 rows; then back home.
  std::vector<Step> c(25, Step{key::kPgDn, true});
  c.push_back({key::kHome, false});
  return c;
}

const std::vector<KeyCase>& key_cases() {
  static const std::vector<KeyCase> all = {
      {"down", "", "", {{key::kDown, true}}},
      {"next", "", "", {{key::kEnter, true}}},  // the next message, 2 to 201
      {"pgdn", "", "", pgdn_cycle()},
      {"end", "", "", {{key::kEnd, true}, {key::kHome, false}}},
      {"list_down", key::kF2, "Short 9", {{key::kDown, true}}},
      {"help_open", "", "", {{"h", true}, {"x", false}}},
      {"help_close", "", "", {{"h", false}, {"x", true}}},
  };
  return all;
}

void BM_Key(benchmark::State& state, const KeyCase& c) {
  auto ws = make_workspace(std::string("key-") + c.name);
  if (!ws) return state.SkipWithError("cannot write the packet");
  for (auto _ : state) {
    Session t = ws->start_reader();
    if (!bench::open_first_packet(*t)) return state.SkipWithError("did not reach the reader");
    if (!c.enter.empty()) {
      t->send(c.enter);
      if (!t->wait_for_text(c.shown)) return state.SkipWithError("did not reach the screen");
      bench::settle(*t, 100, Clock::now());
    }
    std::vector<double> latency, bytes, changed;
    std::size_t repaint = 0;
    for (std::size_t i = 0; static_cast<int>(latency.size()) < kPresses; ++i) {
      const Step& s = c.cycle[i % c.cycle.size()];
      const bench::Snapshot before = bench::snapshot(*t);
      const bench::Frame f = bench::press(*t, s.keys);
      if (!s.measured) continue;
      if (f.bytes == 0) return state.SkipWithError("a key sent nothing to the terminal");
      latency.push_back(f.latency_ms);
      bytes.push_back(static_cast<double>(f.bytes));
      changed.push_back(static_cast<double>(bench::cells_changed(before, bench::snapshot(*t))));
      if (repaint == 0) repaint = bench::repaint_bytes(*t);  // of the screen the key made
    }
    state.SetIterationTime(bench::percentile(latency, 50) / 1000.0);
    state.counters["bytes"] = bench::percentile(bytes, 50);
    state.counters["bytes_max"] = bench::percentile(bytes, 100);
    state.counters["repaint_bytes"] = static_cast<double>(repaint);
    state.counters["cells_changed"] = bench::percentile(changed, 50);
    state.counters["latency_p50_ms"] = bench::percentile(latency, 50);
    state.counters["latency_p99_ms"] = bench::percentile(latency, 99);
    state.counters["presses"] = static_cast<double>(latency.size());
  }
}

// --- Start-up ------------------------------------------------------------

// Start to the last byte of the first complete screen that shows `text`.
double start_ms(Workspace& ws, std::vector<std::string> argv, std::vector<std::string> env,
                std::string_view text) {
  const Clock::time_point t0 = Clock::now();
  Session t = ws.start(std::move(argv), std::move(env));
  if (!t->wait_for_text(text, std::chrono::seconds(10))) return -1;
  return bench::ms_between(t0, bench::settle(*t, 100, Clock::now()));
}

void BM_StartUp(benchmark::State& state) {
  auto ws = make_workspace("start");
  if (!ws) return state.SkipWithError("cannot write the packet");
  const std::string no_cfg = "QUILLPAK_CFG=" + (ws->root() / "none.cfg").string();
  const std::string cfg = "QUILLPAK_CFG=" + ws->config().string();
  for (auto _ : state) {
    std::vector<double> plain, with_cfg, probe;
    for (int i = 0; i < kStartRuns; ++i) {
      plain.push_back(start_ms(*ws, {testing_pc::quillpak_path()}, {no_cfg}, shows::kTitle));
      probe.push_back(start_ms(*ws, {testing_pc::probe_path()}, {}, "KEY"));
    }
    for (int i = 0; i < 3; ++i) {
      with_cfg.push_back(start_ms(*ws, {testing_pc::quillpak_path()}, {cfg}, shows::kTitle));
    }
    if (bench::percentile(plain, 0) < 0 || bench::percentile(probe, 0) < 0 ||
        bench::percentile(with_cfg, 0) < 0) {
      return state.SkipWithError("a program did not show its first screen");
    }
    state.SetIterationTime(bench::percentile(plain, 50) / 1000.0);
    state.counters["startup_ms"] = bench::percentile(plain, 50);
    state.counters["probe_ms"] = bench::percentile(probe, 50);
    state.counters["startup_cfg_ms"] = bench::percentile(with_cfg, 50);
  }
}
BENCHMARK(BM_StartUp)->Iterations(1)->UseManualTime()->Unit(benchmark::kMillisecond);

const bool registered = [] {
  for (const KeyCase& c : key_cases()) {
    benchmark::RegisterBenchmark((std::string("BM_Key/") + c.name).c_str(),
                                 [&c](benchmark::State& s) { BM_Key(s, c); })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kMillisecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
