// Waiting: idle polls are counted, and the process blocks in the presenter
// once a loop has asked often enough without anything arriving. Work
// between waits is timed on the program's own calls.
#include "platform/pc/wait.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <span>
#include <vector>

#include "platform/pc/presenter.hpp"
#include "platform/pc/video.hpp"

namespace pc::wait {
namespace {

int idle_polls = 0;

// The work clock: since when the program has worked without a frame, and
// the cells that frame showed.
struct WorkClock {
  bool running = false;
  Presenter::Clock::time_point since{};
  std::vector<std::uint8_t> shown;
  int ticks = 0;
};
WorkClock work;

void start_work_clock(Presenter::Clock::time_point now) {
  const std::span<const std::uint8_t> cells = video::displayed();
  // Copied with memcpy (the two never overlap): a sanitizer build turns the
  // memmove that assign() does into a byte-by-byte loop, once per key.
  work.shown.resize(cells.size());
  if (!cells.empty()) std::memcpy(work.shown.data(), cells.data(), cells.size());
  work.since = now;
  work.running = true;
}

bool video_changed() {
  const std::span<const std::uint8_t> cells = video::displayed();
  return !std::equal(cells.begin(), cells.end(), work.shown.begin(), work.shown.end());
}

}  // namespace

// Only the first query of a run of idle ones takes input: the rest of the
// run follows within microseconds, and what comes meanwhile is taken by the
// block at its end.
void poll() {
  if (idle_polls == 0 && presenter().pump(0)) return;
  if (++idle_polls < kIdlePolls) return;
  block();
}

void busy() { idle_polls = 0; }

void block() {
  Presenter& p = presenter();
  p.present();
  p.pump(-1);
  idle_polls = 0;
}

void sleep_ms(int ms) { presenter().sleep_ms(ms); }

// The copy of the cells keeps its room for the next frame.
void reset() {
  idle_polls = 0;
  work.running = false;
  work.since = {};
  work.shown.clear();
  work.ticks = 0;
}

void tick() {
  if (++work.ticks < kTicksPerLook) return;
  work.ticks = 0;
  progress();
}

void tick(int n) {
  work.ticks += n;
  while (work.ticks >= kTicksPerLook) {
    work.ticks -= kTicksPerLook;
    progress();
  }
}

int ticks_before_look() { return kTicksPerLook - 1 - work.ticks; }

void progress() {
  Presenter& p = presenter();
  const Presenter::Clock::time_point now = p.now();
  if (!work.running) {
    start_work_clock(now);
    return;
  }
  if (now - work.since < kFrameInterval || !video_changed()) return;
  p.present();
  start_work_clock(now);
}

void waited() { start_work_clock(presenter().now()); }

}  // namespace pc::wait
