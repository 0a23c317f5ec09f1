// Keyboard services over the keyboard BIOS.
#include "wnlib/device/kb_services.hpp"

#include "platform/pc/keyboard.hpp"

std::uint16_t kb_getkey() { return pc::keyboard::read(); }

std::uint16_t kb_flags() { return pc::keyboard::flags(); }
