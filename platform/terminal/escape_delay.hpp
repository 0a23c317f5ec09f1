// How long the presenter waits after an ESC for the rest of a key's bytes
// before it takes the ESC as the Esc key (and ESC then a letter as Alt with
// that letter).
#pragma once

namespace pc {

// 200 ms by default. Over a slow or busy link (SSH across Wi-Fi, a mobile
// network, a loaded host) the bytes of one key can arrive tens of
// milliseconds apart, 30 ms and more; a delay shorter than that gap reads an
// arrow key as Esc followed by letters. 200 ms is several times such gaps,
// and an Esc pressed on its own still acts within a fifth of a second.
constexpr int kDefaultEscapeDelayMs = 200;
constexpr int kMaxEscapeDelayMs = 10000;

// The delay that ESCDELAY asks for, as curses programs read it: a whole
// number of milliseconds, here from 0 to kMaxEscapeDelayMs. Unset (null),
// empty or anything else gives the default.
int escape_delay_ms(const char* escdelay);

}  // namespace pc
