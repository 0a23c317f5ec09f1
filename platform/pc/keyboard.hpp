// The keyboard BIOS (interrupt 16h): a queue of 16-bit PC key codes,
// scan code in the high byte and character in the low byte.
#pragma once
#include <cstdint>
#include <optional>

namespace pc::keyboard {

// The key codes the program and its tests name, as the BIOS read returns
// them (pc::keyboard::kF1, or pc::keyboard::keys::kF1 to take them alone).
inline namespace keys {

constexpr std::uint16_t kEsc = 0x011B, kEnter = 0x1C0D, kSpace = 0x3920, kBackspace = 0x0E08,
                        kTab = 0x0F09, kShiftTab = 0x0F00, kCtrlC = 0x2E03, kCtrlAt = 0x0300;
constexpr std::uint16_t kF1 = 0x3B00, kF2 = 0x3C00, kF3 = 0x3D00, kF4 = 0x3E00, kF10 = 0x4400;
// F11 as the enhanced keyboard read reports it; this read never returns it.
constexpr std::uint16_t kF11 = 0x8500;
constexpr std::uint16_t kHome = 0x4700, kUp = 0x4800, kPgUp = 0x4900, kLeft = 0x4B00,
                        kRight = 0x4D00, kEnd = 0x4F00, kDown = 0x5000, kPgDn = 0x5100,
                        kIns = 0x5200, kDel = 0x5300;
constexpr std::uint16_t kPadPlus = 0x4E2B, kPadMinus = 0x4A2D;
// The main keyboard's + (Shift with = +) and -, and the keys of search and save.
constexpr std::uint16_t kMainPlus = 0x0D2B, kMainMinus = 0x0C2D, kSlash = 0x352F,
                        kLowerN = 0x316E, kUpperN = 0x314E, kLowerS = 0x1F73, kUpperS = 0x1F53;
constexpr std::uint16_t kAltA = 0x1E00, kAlt9 = 0x8000;
// Letters and a digit, as typed without and with Shift.
constexpr std::uint16_t kLowerA = 0x1E61, kUpperA = 0x1E41, kLowerD = 0x2064, kUpperD = 0x2044,
                        kLowerH = 0x2368, kUpperH = 0x2348, kLowerQ = 0x1071, kUpperQ = 0x1051,
                        kLowerT = 0x1474, kLowerV = 0x2F76, kUpperV = 0x2F56, kLowerX = 0x2D78,
                        kDigit1 = 0x0231;

// The scan code of a key: what the console byte read gives after the 0 of
// an extended key.
constexpr std::uint8_t scan_of(std::uint16_t code) { return static_cast<std::uint8_t>(code >> 8); }

}  // namespace keys

void reset();                      // empty queue, no pending scan byte
void push(std::uint16_t code);     // a key arrived (from the presenter)
bool has_key();                    // something in the queue
std::uint16_t read();              // AH=00h: wait for a key and take it
std::optional<std::uint16_t> peek();  // AH=01h: the next key, if any, left queued

// Console byte read: the low byte, or 0 and then the scan code for an
// extended key. pending_scan() tells whether a scan byte is still owed.
bool pending_scan();
std::uint8_t read_byte();
// read_byte() would answer without waiting: pending_scan() || has_key().
bool byte_waiting();

// Shift-state word of the BIOS data area (0040:0017).
std::uint16_t flags();

// The PC/AT code of a key, for the decoder: printable ASCII byte as typed
// (0 if it has no code), with Ctrl or Alt held.
std::uint16_t code_for_ascii(std::uint8_t ch);
std::uint16_t code_for_alt(std::uint8_t ch);   // Alt+letter/digit/-/=; 0 if none

}  // namespace pc::keyboard
