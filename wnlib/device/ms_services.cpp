// Mouse services: each wrapper loads the driver's registers, calls it and
// hands back what it returns.
#include "wnlib/device/ms_services.hpp"

#include "platform/pc/mouse.hpp"
#include "wnlib/wn_defaults.hpp"
#include "wnlib/wn_types.hpp"

int ms_installed = wn_defaults.ms_installed;
int ms_xpixels = wn_defaults.ms_xpixels;
int ms_ypixels = wn_defaults.ms_ypixels;

namespace {

pc::mouse::Regs driver(std::uint16_t ax, std::uint16_t bx = 0, std::uint16_t cx = 0,
                       std::uint16_t dx = 0) {
  pc::mouse::Regs r{ax, bx, cx, dx};
  pc::mouse::call(r);
  return r;
}

std::uint16_t reg(int v) { return static_cast<std::uint16_t>(v); }
int sgn(std::uint16_t v) { return static_cast<std::int16_t>(v); }

}  // namespace

int ms_present() {
  if (!pc::mouse::vector_installed()) return 0;
  return driver(0).ax == 0xFFFF ? 1 : 0;
}

void ms_reset() { driver(0); }
void ms_show() { driver(1); }
void ms_hide() { driver(2); }

void ms_getpos(int& buttons, int& x, int& y) {
  const pc::mouse::Regs r = driver(3);
  buttons = r.bx;
  x = sgn(r.cx);
  y = sgn(r.dx);
}

void ms_setpos(int x, int y) { driver(4, 0, reg(x), reg(y)); }

void ms_pressinfo(int& status, int& button_count, int& x, int& y) {
  const pc::mouse::Regs r = driver(5, reg(button_count));
  status = r.ax;
  button_count = r.bx;
  x = sgn(r.cx);
  y = sgn(r.dx);
}

void ms_releaseinfo(int& status, int& button_count, int& x, int& y) {
  const pc::mouse::Regs r = driver(6, reg(button_count));
  status = r.ax;
  button_count = r.bx;
  x = sgn(r.cx);
  y = sgn(r.dx);
}

void ms_xlimits(int min, int max) { driver(7, 0, reg(min), reg(max)); }
void ms_ylimits(int min, int max) { driver(8, 0, reg(min), reg(max)); }

void ms_graphcursor(int& hotx, int& hoty, int& mask) {
  driver(9, reg(hotx), reg(hoty), reg(mask));
}

void ms_textcursor(int type, int screen_or_start, int cursor_or_end) {
  driver(10, reg(type), reg(screen_or_start), reg(cursor_or_end));
}

void ms_motion(int& horizontal, int& vertical) {
  const pc::mouse::Regs r = driver(11);
  horizontal = sgn(r.cx);
  vertical = sgn(r.dx);
}

int ms_wheel() {
  const pc::mouse::Regs r = driver(17);
  return r.ax == pc::mouse::kWheelAnswer ? sgn(r.cx) : 0;
}

void ms_ratio(int horizontal, int vertical) { driver(15, 0, reg(horizontal), reg(vertical)); }
void ms_threshold(int speed) { driver(19, 0, 0, reg(speed)); }

void ms_tocell(int& x, int& y) {
  const unsigned cw = static_cast<unsigned>(ms_xpixels) / static_cast<unsigned>(v_cols);
  const unsigned ch = static_cast<unsigned>(ms_ypixels) / static_cast<unsigned>(v_rows);
  x = static_cast<int>(static_cast<unsigned>(x) / cw + 1);
  y = static_cast<int>(static_cast<unsigned>(y) / ch + 1);
}
