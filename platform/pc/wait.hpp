// The single place where the program waits. Input queries that find nothing
// count as idle polls; after a few in a row the frame is presented and the
// process blocks until input arrives, so a polling loop uses no CPU.
#pragma once

namespace pc::wait {

// A polling loop asks several questions per turn (click? item under the
// pointer? key?); every one of them must see new input before the process
// blocks again, or a loop would act on it one event late or miss a click.
constexpr int kIdlePolls = 8;

// An input query (key waiting, mouse state) is about to answer: take what
// input is there and, when nothing new has come for kIdlePolls queries,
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

}  // namespace pc::wait
