// Idle CPU of the program in each of its waits: the title, the menu, the
// options prompt, the information box, the packet list, the reader, the sub
// list, the help box and the reply title prompt. The program runs in a pty
// (libvterm reads the screen to know the wait is reached), then nothing is
// typed for a few seconds; user + system time must stay under 1% of the wall
// time.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "pty_session.hpp"
#include "support/programs.hpp"
#include "support/pty_terminal.hpp"
#include "tools/packet/packet_builder.hpp"

namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing_pc::PtyTerminal;

constexpr auto kIdleTime = 5s;
constexpr double kLimitPercent = 1.0;

// A scratch directory with one packet, a configuration and an editor, removed
// at the end.
class Scratch {
 public:
  Scratch() {
    dir_ = fs::temp_directory_path() / ("quillpak-idle-" + std::to_string(getpid()));
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "packets");
    ok_ = packet::write_zip((dir_ / "packets" / "MAIL.QZ1").string(),
                            {{"tidepost.msg", packet::message_file(packet::generated(3, 5))}});
    std::ofstream(dir_ / "quillpak.cfg", std::ios::binary)
        << (dir_ / "packets").string() << "/\r\nN\r\ntrue %1\r\n";
  }
  ~Scratch() { fs::remove_all(dir_); }
  Scratch(const Scratch&) = delete;
  Scratch& operator=(const Scratch&) = delete;

  bool ok() const { return ok_; }

  // The program, started in the scratch directory (exec keeps the pid).
  std::unique_ptr<PtyTerminal> start() const {
    PtyTerminal::Options o;
    o.env = {"QUILLPAK_CFG=" + (dir_ / "quillpak.cfg").string()};
    const std::string cmd =
        "cd '" + dir_.string() + "' && exec '" + testing_pc::quillpak_path() + "'";
    return std::make_unique<PtyTerminal>(std::vector<std::string>{"/bin/sh", "-c", cmd}, o);
  }

 private:
  fs::path dir_;
  bool ok_ = false;
};

// One step of the road to a wait: keys to send, then a text to wait for.
struct Step {
  const char* keys;
  const char* shows;
};

const Step kTitle = {"", "OFF-LINE Mail Reader For"};
const Step kMenu = {" ", " Read Messages From A Bulletin Board System "};
const Step kPacketList = {"\r", " Select Packet to Read/ ESC to Abort "};
const Step kReader = {"\r", "Use Arrow Keys To Scroll"};

const std::vector<Step> kRoads[] = {
    {kTitle},
    {kTitle, kMenu},
    {kTitle, kMenu, {"\x1bOD", " Configure Quillpak For Use On Your System "},
     {"\r", "Directory Where Your Mail Packets Reside"}},
    {kTitle, kMenu, {"\x1bOC\x1bOC", " Information About Quillpak and The Author "},
     {"\r", " AUTHOR INFORMATION "}},
    {kTitle, kMenu, kPacketList},
    {kTitle, kMenu, kPacketList, kReader},
    {kTitle, kMenu, kPacketList, kReader, {"\x1bOP", " ESC or Q to Exit "}},
    {kTitle, kMenu, kPacketList, kReader, {"h", " Quillpak HELP "}},
    {kTitle, kMenu, kPacketList, kReader, {"a", " PLEASE ENTER A MESSAGE TITLE "}},
};

void BM_IdleIn(benchmark::State& state) {
  const std::vector<Step>& road = kRoads[state.range(0)];
  for (auto _ : state) {
    Scratch scratch;
    if (!scratch.ok()) {
      state.SkipWithError("could not write the packet");
      return;
    }
    auto t = scratch.start();
    if (!t->started()) {
      state.SkipWithError("could not start the program in a pty");
      return;
    }
    for (const Step& s : road) {
      t->send(s.keys);
      if (!t->wait_for_text(s.shows, 10s)) {
        state.SkipWithError((std::string("never showed: ") + s.shows).c_str());
        return;
      }
    }
    t->pump(300);  // the rest of the frame
    const double before = bench::cpu_seconds(t->pid());
    t->mark();
    const auto t0 = std::chrono::steady_clock::now();
    while (std::chrono::steady_clock::now() - t0 < kIdleTime) t->pump(100);
    const double after = bench::cpu_seconds(t->pid());
    const double wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();

    const double percent = 100.0 * (after - before) / wall;
    state.SetIterationTime(wall);
    state.counters["cpu_percent"] = percent;
    state.counters["idle_bytes"] = static_cast<double>(t->bytes_since_mark());
    state.counters["cpu_ms_to_reach"] = 1000.0 * before;  // shows the reading works
    if (before < 0 || after < 0) {
      state.SkipWithError("the program ended while idle");
    } else if (percent >= kLimitPercent) {
      state.SkipWithError("idle CPU at or above 1%");
    }
  }
}

const char* const kWaitNames[] = {"title",  "menu",   "options_prompt", "information_box",
                                  "packet_list", "reader", "sub_list", "help_box",
                                  "reply_title_prompt"};
static_assert(std::size(kWaitNames) == std::size(kRoads));

[[maybe_unused]] const bool kRegistered = [] {
  for (int i = 0; i < static_cast<int>(std::size(kWaitNames)); ++i) {
    benchmark::RegisterBenchmark((std::string("BM_IdleIn/") + kWaitNames[i]).c_str(), BM_IdleIn)
        ->Arg(i)
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(benchmark::kSecond);
  }
  return true;
}();

}  // namespace

BENCHMARK_MAIN();
