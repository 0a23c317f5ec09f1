// The mouse driver (interrupt 33h) and its pointer, in the driver's virtual
// pixels: x = column * 8, y = row * 8 on an 80 x 25 text screen.
#pragma once
#include <cstdint>

namespace pc::mouse {

struct Regs {
  std::uint16_t ax = 0, bx = 0, cx = 0, dx = 0;
};

// Resets the model: driver installed, answering reset with FFFFh.
void reset_model();
// For tests: no driver at all (the interrupt vector is 0000:0000), or a
// driver whose reset answers with another value.
void set_installed(bool installed);
void set_reset_answer(std::uint16_t ax);

// DOS get-vector (int 21h AX=3533h): is the interrupt 33h vector nonzero.
bool vector_installed();

// The driver: function number in ax, inputs in bx, cx, dx; outputs in place.
// Functions 0-11, 15 and 19 are implemented, and one extension for the
// wheel: function 17 (11h) answers AX = 574Dh and CX = the notches turned
// since the last call, signed (negative away from the user, up; positive
// down), and resets the count, as function 11 does the motion counters.
void call(Regs& r);
int calls();  // driver calls made since reset_model (0 proves it was not called)

// Events from the terminal: pointer at a text cell, buttons held (bit 0
// left, bit 1 right, bit 2 middle), and one of the wheel bits for a notch of
// the wheel. A notch is counted for function 17 only: it is no button, so
// it never makes a press or a click.
constexpr std::uint16_t kWheelUp = 0x08, kWheelDown = 0x10;
constexpr std::uint16_t kWheelAnswer = 0x574D;
void event(int col, int row, std::uint16_t buttons);

// Driver state for the presenter and tests.
struct State {
  int x, y;                     // pixels, clamped to the limits
  std::uint16_t buttons;
  int show_counter;             // the pointer shows at 0
  int xmin, xmax, ymin, ymax;
  std::uint16_t text_type, screen_mask, cursor_mask;
  int mickeys_x, mickeys_y;     // motion since the last function 11
  int wheel;                    // notches since the last function 17, down positive
};
const State& state();
bool pointer_visible();
// The pointer is drawn on the screen: the driver shows it and the mouse has
// been used (an event came since the model was reset). Until then no
// pointer sits on the screen of a user who has no mouse in hand.
bool pointer_shown();
// The cell drawn where the pointer is: (cell AND screen mask) XOR cursor mask.
std::uint16_t pointer_cell(std::uint16_t cell);

}  // namespace pc::mouse
