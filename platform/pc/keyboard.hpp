// The keyboard BIOS (interrupt 16h): a queue of 16-bit PC key codes,
// scan code in the high byte and character in the low byte.
#pragma once
#include <cstdint>
#include <optional>

namespace pc::keyboard {

// Key codes the program tests by name.
enum : std::uint16_t {
  kEsc = 0x011B, kEnter = 0x1C0D, kSpace = 0x3920, kBackspace = 0x0E08, kTab = 0x0F09,
  kF1 = 0x3B00, kF2 = 0x3C00, kF3 = 0x3D00,
  kHome = 0x4700, kUp = 0x4800, kPgUp = 0x4900, kLeft = 0x4B00, kRight = 0x4D00,
  kEnd = 0x4F00, kDown = 0x5000, kPgDn = 0x5100, kIns = 0x5200, kDel = 0x5300,
  kPadPlus = 0x4E2B, kPadMinus = 0x4A2D, kAltA = 0x1E00, kCtrlC = 0x2E03,
};

void reset();                      // empty queue, no pending scan byte
void push(std::uint16_t code);     // a key arrived (from the presenter)
bool has_key();                    // something in the queue
std::uint16_t read();              // AH=00h: wait for a key and take it
std::optional<std::uint16_t> peek();  // AH=01h: the next key, if any, left queued

// Console byte read: the low byte, or 0 and then the scan code for an
// extended key. pending_scan() tells whether a scan byte is still owed.
bool pending_scan();
std::uint8_t read_byte();

// Shift-state word of the BIOS data area (0040:0017).
std::uint16_t flags();

// The PC/AT code of a key, for the decoder: printable ASCII byte as typed
// (0 if it has no code), with Ctrl or Alt held.
std::uint16_t code_for_ascii(std::uint8_t ch);
std::uint16_t code_for_alt(std::uint8_t ch);   // Alt+letter/digit/-/=; 0 if none

}  // namespace pc::keyboard
