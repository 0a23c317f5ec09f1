// Keyboard services of the library.
#pragma once
#include <cstdint>

std::uint16_t kb_getkey();  // waits for a key: scan << 8 | character
std::uint16_t kb_flags();   // shift-state word
