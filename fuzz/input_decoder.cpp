// Terminal input bytes through the key decoder, fed whole and byte by byte.
//
// Input: a flags byte (bit 0: the Linux console's keypad), then the bytes a
// terminal sends.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string_view>
#include <vector>

#include "platform/pc/mouse.hpp"
#include "platform/terminal/input_decoder.hpp"

namespace {

bool same(const pc::InputEvent& a, const pc::InputEvent& b) {
  return a.kind == b.kind && a.code == b.code && a.col == b.col && a.row == b.row &&
         a.buttons == b.buttons;
}

// A mouse event holds buttons 0-2 and at most one notch of the wheel.
bool mouse_bits_valid(std::uint16_t buttons) {
  constexpr unsigned kWheel = pc::mouse::kWheelUp | pc::mouse::kWheelDown;
  return (buttons & ~(7u | kWheel)) == 0 && (buttons & kWheel) != kWheel;
}

void check_event(const pc::InputEvent& e) {
  if (e.kind == pc::InputEvent::Key && e.code == 0) std::abort();  // never a key without a code
  if (e.kind == pc::InputEvent::Mouse && (e.col < 0 || e.row < 0 || !mouse_bits_valid(e.buttons))) {
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const bool linux_keypad = data[0] & 1;
  const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

  pc::InputDecoder whole, single;
  whole.set_linux_keypad(linux_keypad);
  single.set_linux_keypad(linux_keypad);
  // The events, kept from run to run so that they are allocated once.
  static std::vector<pc::InputEvent> a, b;
  a.clear();
  b.clear();
  whole.feed(bytes, a);
  for (char c : bytes) single.feed(std::string_view(&c, 1), b);
  if (whole.pending() != single.pending()) std::abort();
  whole.flush_pending(a);
  single.flush_pending(b);
  if (whole.pending() || single.pending()) std::abort();

  // How the bytes were split into reads changes nothing.
  if (a.size() != b.size()) std::abort();
  for (std::size_t i = 0; i < a.size(); ++i) {
    if (!same(a[i], b[i])) std::abort();
    check_event(a[i]);
  }
  return 0;
}
