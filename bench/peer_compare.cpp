// Quillpak side by side with a peer reader (a curses program, only run):
// the same messages as our packet and as a QWK packet, 1,000, 10,000 and
// 100,000 of them in 20 subs, both programs in the same pty harness
// through the same steps, runs interleaved; medians of
//   open_ms            the packet list's Enter to the packet's first screen
//   down_ms, down_bytes  Down in a 420-line message (20 presses)
//   repaint_bytes      a full repaint of the message screen (SIGWINCH)
//   next_ms, next_bytes  Enter to the next message (40 presses)
//   title_list_ms      the list of the sub's messages (ours F2; the peer's
//                      letter list, Q)
//   title_list_fresh_ms  the peer's letter list built anew: Enter in its
//                      area list (ours has no other way than F2)
//   sub_list_first_ms, sub_list_later_ms  the list of subs (ours F1; the
//                      peer's area list, Q Q), the first time and after
//   last_sub_ms        to the last sub's first message (ours F1 End Enter;
//                      the peer Q Q End Enter Enter), keys summed
//   idle_cpu_pct, idle_wakeups  CPU and context switches over a few quiet
//                      seconds in the message screen
//   peak_rss_kb        /usr/bin/time of the whole session
// Each figure is a counter "ours_..." or "peer_..."; -1 where a program
// could not be driven through the step. scripts/bench-peer makes the table.
// QUILLPAK_PEER (the peer's program, default /usr/bin/mm),
// QUILLPAK_PEER_RUNS (5) and QUILLPAK_PEER_IDLE_S (5) change the set-up.
#include <benchmark/benchmark.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>

#include "bench/peer_packets.hpp"
#include "bench/pty_session.hpp"
#include "bench/reader_drivers.hpp"
#include "bench/session_view.hpp"

namespace {

namespace fs = std::filesystem;
using bench::Clock;
using bench::Driver;
using bench::Moves;
using bench::PtyTerminal;
using Session = std::unique_ptr<PtyTerminal>;

constexpr int kDowns = 20, kNexts = 40, kTitleLists = 5, kSubLists = 5, kLastSubs = 3;
constexpr auto kStepTimeout = std::chrono::seconds(60);

int env_int(const char* name, int fallback) {
  const char* v = std::getenv(name);
  return v && *v ? std::atoi(v) : fallback;
}

std::string peer_program() {
  const char* v = std::getenv("QUILLPAK_PEER");
  return v && *v ? v : "/usr/bin/mm";
}

// Samples of each figure, pooled over the runs.
using Samples = std::map<std::string, std::vector<double>>;

// Key to the last byte of each move's frame, summed; -1 when a frame did
// not come. The bytes of all the frames go to *bytes.
double timed(bench::SessionView& v, const Moves& moves, std::size_t* bytes = nullptr) {
  PtyTerminal& t = v.terminal();
  double total = 0;
  std::size_t sent_bytes = 0;
  for (const bench::Move& m : moves) {
    v.mark();
    const Clock::time_point sent = Clock::now();
    if (!m.keys.empty()) t.send(m.keys);
    const bool came = m.done ? t.wait_until([&] { return m.done(v.screen()); }, kStepTimeout)
                             : t.wait_until([&] { return t.bytes_since_mark() > 0; }, std::chrono::seconds(2));
    if (!came) return -1;
    total += bench::ms_between(sent, bench::settle(t, 30, Clock::now()));
    sent_bytes += t.bytes_since_mark();
  }
  if (bytes) *bytes = sent_bytes;
  return total;
}

// Times the process was switched to (voluntary and not): its wake-ups.
double context_switches(pid_t pid) {
  std::ifstream in("/proc/" + std::to_string(pid) + "/status");
  double n = 0;
  for (std::string line; std::getline(in, line);) {
    if (line.find("ctxt_switches:") != std::string::npos) n += std::stod(line.substr(line.find(':') + 1));
  }
  return n;
}

// The program /usr/bin/time started: its only child.
pid_t child_of(pid_t pid) {
  for (int i = 0; i < 100; ++i) {
    std::ifstream in("/proc/" + std::to_string(pid) + "/task/" + std::to_string(pid) + "/children");
    pid_t child = 0;
    if (in >> child && child > 0) return child;
    usleep(10000);
  }
  return -1;
}

// The bytes of a full repaint: SIGWINCH at an unchanged size.
std::size_t repaint_bytes(bench::SessionView& v, pid_t program) {
  PtyTerminal& t = v.terminal();
  v.mark();
  ::kill(program, SIGWINCH);
  t.wait_until([&] { return t.bytes_since_mark() > 0; }, std::chrono::seconds(2));
  bench::settle(t, 50, Clock::now());
  return t.bytes_since_mark();
}

class Runner {
 public:
  Runner(Samples& s, std::string prefix) : s_(s), prefix_(std::move(prefix)) {}
  void add(const std::string& figure, double v) { s_[prefix_ + figure].push_back(v); }
  // A timed step: false (and a note on stderr) when it did not finish.
  bool step(bench::SessionView& t, const std::string& figure, const Moves& moves, const std::string& bytes_figure = "") {
    std::size_t bytes = 0;
    const double ms = timed(t, moves, &bytes);
    if (ms < 0) return fail(t, figure);
    if (!figure.empty()) add(figure, ms);
    if (!bytes_figure.empty()) add(bytes_figure, static_cast<double>(bytes));
    return true;
  }
  bool fail(bench::SessionView& t, const std::string& what) {
    std::fprintf(stderr, "%s: did not get through %s; the screen:\n%s\n", prefix_.c_str(), what.c_str(),
                 t.screen().text().c_str());
    return false;
  }

 private:
  Samples& s_;
  std::string prefix_;
};

// One session of one program through every step.
bool run_session(bench::Workspace& ws, const Driver& d, int per_sub, Samples& samples) {
  Runner r(samples, d.name + "_");
  const std::string rss_file = (ws.root() / ("rss-" + d.name)).string();
  std::vector<std::string> argv = {"/usr/bin/time", "-f", "%M", "-o", rss_file};
  argv.insert(argv.end(), d.argv.begin(), d.argv.end());
  Session session = ws.start(argv, d.env);
  bench::SessionView view(*session);
  const pid_t program = child_of(session->pid());
  if (program < 0) return r.fail(view, "the start");
  if (!r.step(view, "", d.to_packet_list) || !r.step(view, "open_ms", d.open) ||
      !r.step(view, "", d.to_long_message)) {
    return false;
  }
  const Moves down = {{d.down, nullptr}};
  for (int i = 0; i < kDowns; ++i) {
    if (!r.step(view, "down_ms", down, "down_bytes")) return false;
  }
  r.add("repaint_bytes", static_cast<double>(repaint_bytes(view, program)));
  for (int n = 2; n <= 1 + kNexts; ++n) {
    if (!r.step(view, "next_ms", d.next(n, per_sub), "next_bytes")) return false;
  }
  for (int i = 0; i < kTitleLists; ++i) {
    if (!r.step(view, "title_list_ms", d.title_list) || !r.step(view, "", d.title_back)) return false;
  }
  for (int i = 0; i < kSubLists; ++i) {
    if (!r.step(view, i == 0 ? "sub_list_first_ms" : "sub_list_later_ms", d.sub_list) ||
        (!d.fresh_title_list.empty() && !r.step(view, "title_list_fresh_ms", d.fresh_title_list)) ||
        !r.step(view, "", d.sub_back)) {
      return false;
    }
  }
  for (int i = 0; i < kLastSubs; ++i) {
    if (!r.step(view, "last_sub_ms", d.last_sub) || !r.step(view, "", d.first_sub)) return false;
  }
  const double idle_s = env_int("QUILLPAK_PEER_IDLE_S", 5);
  bench::settle(*session, 200, Clock::now());
  const double before = bench::cpu_seconds(program), switches = context_switches(program);
  const Clock::time_point t0 = Clock::now();
  while (bench::ms_between(t0, Clock::now()) < idle_s * 1000) session->pump(100);
  const double wall = bench::ms_between(t0, Clock::now()) / 1000;
  r.add("idle_cpu_pct", 100.0 * (bench::cpu_seconds(program) - before) / wall);
  r.add("idle_wakeups", context_switches(program) - switches);
  if (!r.step(view, "", d.quit) || !session->wait_exit(std::chrono::seconds(20))) return r.fail(view, "the exit");
  std::ifstream rss(rss_file);
  double kb = -1;
  if (rss >> kb) r.add("peak_rss_kb", kb);
  return true;
}

// The peer's private HOME, made once: its first start writes the
// configuration and asks whether to edit it; then the letter list is set
// to message order and to all letters.
bool make_peer_home(bench::Workspace& ws, const fs::path& home) {
  fs::create_directories(home);
  Session t = ws.start({peer_program()}, {"HOME=" + home.string(), "MMAIL", "LANG=C.UTF-8"});
  const auto failed = [&t](const char* what) {
    std::fprintf(stderr, "peer bench: the peer's first start did not show %s; the screen:\n%s\n", what,
                 t->screen().text().c_str());
    return false;
  };
  if (!t->wait_for_text("Edit .mmailrc now?", std::chrono::seconds(10))) return failed("the question");
  t->send("n\r");  // the question reads a line
  if (!t->wait_for_text("Packet                  Size", std::chrono::seconds(10))) return failed("the packet list");
  t->send("\x18");
  t->wait_exit(std::chrono::seconds(10));
  std::ifstream in(home / ".mmailrc");
  std::string rc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  const std::pair<std::string, std::string> edits[] = {{"LetterSort: Subject", "LetterSort: Number"},
                                                       {"LetterMode: Unread", "LetterMode: All"}};
  for (const auto& [from, to] : edits) {
    const std::size_t at = rc.find(from);
    if (at == std::string::npos) return false;
    rc.replace(at, from.size(), to);
  }
  std::ofstream(home / ".mmailrc", std::ios::binary) << rc;
  return fs::exists(home / "mmail" / "down");
}

// A copy of the template HOME; its configuration names its own paths, so
// they are changed to the copy's.
bool copy_peer_home(const fs::path& from, const fs::path& to) {
  std::error_code ec;
  fs::copy(from, to, fs::copy_options::recursive, ec);
  if (ec) return false;
  std::ifstream in(to / ".mmailrc");
  std::string rc((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  in.close();
  for (std::size_t at = rc.find(from.string()); at != std::string::npos; at = rc.find(from.string(), at)) {
    rc.replace(at, from.string().size(), to.string());
    at += to.string().size();
  }
  std::ofstream out(to / ".mmailrc", std::ios::binary);
  return static_cast<bool>(out << rc);
}

double median(const std::vector<double>& v) { return v.empty() ? -1 : bench::percentile(v, 50); }

void BM_Peer(benchmark::State& state) {
  const int total = static_cast<int>(state.range(0));
  const int per_sub = total / bench::kPeerSubs;
  bench::Workspace ws("peer-" + std::to_string(total));
  const fs::path ours_packet = ws.packets() / "KELP.QZ1", qwk = ws.root() / "KELP.QWK";
  {
    const auto messages = bench::peer_messages(total);
    if (!bench::write_our_packet(ours_packet, messages) || !bench::write_qwk_packet(qwk, messages)) {
      return state.SkipWithError("cannot write the packets");
    }
  }
  const fs::path home_template = ws.root() / "peer-home";
  if (!make_peer_home(ws, home_template)) return state.SkipWithError("the peer did not start as expected");
  const Driver ours = bench::our_driver(testing_pc::quillpak_path(), ws.config().string(), bench::kPeerSubs);
  Samples samples;
  const int runs = env_int("QUILLPAK_PEER_RUNS", 5);
  for (auto _ : state) {
    for (int run = 0; run < runs; ++run) {
      // A fresh HOME each time: the peer keeps read markers with the packet.
      const fs::path home = ws.root() / ("peer-home-" + std::to_string(run));
      if (!copy_peer_home(home_template, home) || !fs::copy_file(qwk, home / "mmail" / "down" / "KELP.QWK")) {
        return state.SkipWithError("cannot make the peer's HOME");
      }
      const Driver peer = bench::peer_driver(peer_program(), home.string(), bench::kPeerSubs);
      const Driver* order[2] = {&ours, &peer};
      if (run % 2) std::swap(order[0], order[1]);
      for (const Driver* d : order) {
        std::fprintf(stderr, "peer bench: %d messages, run %d of %d, %s\n", total, run + 1, runs, d->name.c_str());
        run_session(ws, *d, per_sub, samples);
      }
      fs::remove_all(home);
    }
    state.SetIterationTime(1);
  }
  static const char* const kFigures[] = {"open_ms", "down_ms", "down_bytes", "repaint_bytes", "next_ms",
                                         "next_bytes", "title_list_ms", "title_list_fresh_ms", "sub_list_first_ms",
                                         "sub_list_later_ms", "last_sub_ms", "idle_cpu_pct", "idle_wakeups",
                                         "peak_rss_kb"};
  for (const char* who : {"ours_", "peer_"}) {
    for (const char* f : kFigures) state.counters[std::string(who) + f] = median(samples[std::string(who) + f]);
  }
  state.counters["messages"] = total;
  state.counters["runs"] = runs;
}
BENCHMARK(BM_Peer)->Arg(1000)->Arg(10000)->Arg(100000)->Iterations(1)->UseManualTime()->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
