// The single place where the program waits. Input queries that find nothing
// count as idle polls; after a few in a row the frame is presented and the
// process blocks until input arrives, so a polling loop uses no CPU.
//
// Work between two waits is timed too: when a step runs long (an
// extraction, a huge body), what the program has painted meanwhile is
// presented once kFrameInterval has passed since the last frame or wait, so
// the screens it paints for such waits are seen. The clock is read on the
// program's own platform calls, never by a timer: an idle program is not
// woken.
#pragma once
#include <chrono>

namespace pc::wait {

// A polling loop asks several questions per turn (click? item under the
// pointer? key?); every one of them must see new input before the process
// blocks again, or a loop would act on it one event late or miss a click.
constexpr int kIdlePolls = 8;

// Work this long without a frame shows what video memory holds.
constexpr std::chrono::milliseconds kFrameInterval{50};
// Platform calls (tick) per look at the clock.
constexpr int kTicksPerLook = 256;

// An input query (key waiting, mouse state) is about to answer: take what
// input is there (only the first of a run of idle queries looks; the
// others count) and, when nothing new has come for kIdlePolls queries,
// present and block until something does.
void poll();

// The program took a key: it has work, it is not idle. A burst of typed
// or pasted keys is worked through without blocking in between.
void busy();

// Present and block until input arrives (a blocking read has nothing).
void block();

// Present, then pass ms milliseconds.
void sleep_ms(int ms);

void reset();

// A platform call did some work (a video service, a file read or write):
// every kTicksPerLook-th one looks at the clock as progress() does.
void tick();

// n ticks in one call; any look they reach is made after all of them, so
// they are n calls of tick() when n <= ticks_before_look().
void tick(int n);

// Ticks that can be made before one looks at the clock.
int ticks_before_look();

// A long step is under way: when kFrameInterval has passed since the last
// frame or wait and video memory changed since the last frame, present it.
void progress();

// The presenter waited (for input, for time, for a child) or sent a frame
// of what video memory holds now: work is timed from here.
void waited();

}  // namespace pc::wait
