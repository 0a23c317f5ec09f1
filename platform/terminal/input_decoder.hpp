// Terminal input bytes to PC key codes and mouse events: the CSI/SS3 keys of
// xterm, screen/tmux and the Linux console, SGR and X10 mouse reports (the
// wheel's buttons 64 and 65 as notches), Alt as an ESC prefix. Unknown sequences are swallowed, never delivered as keys.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

struct InputEvent {
  enum Kind { Key, Mouse } kind = Key;
  std::uint16_t code = 0;     // Key: PC/AT key code
  int col = 0, row = 0;       // Mouse: 0-based cell
  // Mouse: the buttons held (bit 0 left, bit 1 right, bit 2 middle), and for
  // a notch of the wheel pc::mouse::kWheelUp or kWheelDown besides them.
  std::uint16_t buttons = 0;
};

class InputDecoder {
 public:
  // Feeds bytes; complete events are appended to out.
  void feed(std::string_view bytes, std::vector<InputEvent>& out);
  // True while an ESC (or a sequence begun by it) waits for more bytes.
  bool pending() const { return !buf_.empty(); }
  // The escape delay passed with nothing more: a lone ESC is the Esc key,
  // a partial sequence is dropped.
  void flush_pending(std::vector<InputEvent>& out);

  // The Linux console's keypad in application mode: ESC O l, S, R, Q are the
  // keypad's + - * / there (elsewhere ESC O Q..S are F2-F4).
  void set_linux_keypad(bool on) { linux_keypad_ = on; }

 private:
  void step(std::uint8_t byte, std::vector<InputEvent>& out);
  void escape_step(std::uint8_t byte, std::vector<InputEvent>& out);
  void utf8_step(std::uint8_t byte, std::vector<InputEvent>& out);
  void finish_sequence(std::vector<InputEvent>& out);
  // The event of a whole sequence (ESC, an optional second ESC, then its body).
  void decode_sequence(std::string_view seq, std::vector<InputEvent>& out);

  std::string buf_;
  std::uint16_t buttons_ = 0;
  bool linux_keypad_ = false;
  bool overlong_ = false;  // the sequence outgrew the buffer: drop it at its end
};

}  // namespace pc
