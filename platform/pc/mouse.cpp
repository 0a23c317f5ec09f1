// The mouse driver stand-in (interrupt 33h functions 0-11, 15 and 19, and
// 17 for the wheel).
#include "platform/pc/mouse.hpp"

#include <algorithm>
#include <array>

#include "platform/pc/video.hpp"
#include "platform/pc/wait.hpp"

namespace pc::mouse {
namespace {

struct ButtonLog {
  std::uint16_t presses = 0, releases = 0;
  int press_x = 0, press_y = 0, release_x = 0, release_y = 0;
};

struct Driver {
  bool installed = true;
  bool used = false;  // an event has come from the terminal
  std::uint16_t reset_answer = 0xFFFF;
  int calls = 0;
  State s{};
  std::array<ButtonLog, 3> log{};
  std::uint16_t ratio_x = 8, ratio_y = 16, threshold = 64;
  std::uint16_t hot_x = 0, hot_y = 0, graph_mask = 0;
};

Driver& drv() {
  static Driver d;
  return d;
}

int xmax_default() { return video::cols() * 8 - 1; }
int ymax_default() { return video::rows() * 8 - 1; }

void driver_reset() {
  Driver& d = drv();
  d.s.show_counter = -1;
  d.s.xmin = 0;
  d.s.xmax = xmax_default();
  d.s.ymin = 0;
  d.s.ymax = ymax_default();
  d.s.x = (d.s.xmax + 1) / 2;
  d.s.y = (d.s.ymax + 1) / 2;
  d.s.text_type = 0;
  d.s.screen_mask = 0xFFFF;
  d.s.cursor_mask = 0x7700;
  d.s.mickeys_x = d.s.mickeys_y = 0;
  d.s.wheel = 0;
  d.log = {};
  d.ratio_x = 8;
  d.ratio_y = 16;
  d.threshold = 64;
}

void clamp_position() {
  State& s = drv().s;
  s.x = std::clamp(s.x, s.xmin, s.xmax);
  s.y = std::clamp(s.y, s.ymin, s.ymax);
}

void set_range(int& lo, int& hi, std::uint16_t a, std::uint16_t b) {
  const int ia = static_cast<std::int16_t>(a);
  const int ib = static_cast<std::int16_t>(b);
  lo = std::min(ia, ib);
  hi = std::max(ia, ib);
  clamp_position();
}

void button_info(Regs& r, bool press) {
  Driver& d = drv();
  const std::uint16_t b = r.bx;
  r.ax = d.s.buttons;
  if (b > 2) {
    r.bx = r.cx = r.dx = 0;
    return;
  }
  ButtonLog& l = d.log[b];
  r.bx = press ? l.presses : l.releases;
  r.cx = static_cast<std::uint16_t>(press ? l.press_x : l.release_x);
  r.dx = static_cast<std::uint16_t>(press ? l.press_y : l.release_y);
  (press ? l.presses : l.releases) = 0;
}

}  // namespace

void reset_model() {
  drv() = Driver{};
  driver_reset();
  drv().s.buttons = 0;
}

void set_installed(bool installed) { drv().installed = installed; }
void set_reset_answer(std::uint16_t ax) { drv().reset_answer = ax; }

bool vector_installed() { return drv().installed; }

int calls() { return drv().calls; }

void call(Regs& r) {
  Driver& d = drv();
  ++d.calls;
  if (!d.installed) return;  // nothing answers at 0000:0000
  State& s = d.s;
  switch (r.ax) {
    case 0:
      driver_reset();
      r.ax = d.reset_answer;
      r.bx = 2;
      break;
    case 1:
      if (s.show_counter < 0) ++s.show_counter;
      break;
    case 2:
      --s.show_counter;
      break;
    case 3:
      wait::poll();
      r.bx = s.buttons;
      r.cx = static_cast<std::uint16_t>(s.x);
      r.dx = static_cast<std::uint16_t>(s.y);
      break;
    case 4:
      s.x = static_cast<std::int16_t>(r.cx);
      s.y = static_cast<std::int16_t>(r.dx);
      clamp_position();
      break;
    case 5:
      button_info(r, true);
      break;
    case 6:
      button_info(r, false);
      break;
    case 7:
      set_range(s.xmin, s.xmax, r.cx, r.dx);
      break;
    case 8:
      set_range(s.ymin, s.ymax, r.cx, r.dx);
      break;
    case 9:
      d.hot_x = r.bx;
      d.hot_y = r.cx;
      d.graph_mask = r.dx;
      break;
    case 10:
      s.text_type = r.bx;
      s.screen_mask = r.cx;
      s.cursor_mask = r.dx;
      break;
    case 11:
      r.cx = static_cast<std::uint16_t>(s.mickeys_x);
      r.dx = static_cast<std::uint16_t>(s.mickeys_y);
      s.mickeys_x = s.mickeys_y = 0;
      break;
    case 15:
      d.ratio_x = r.cx;
      d.ratio_y = r.dx;
      break;
    case 17:
      wait::poll();
      r.ax = kWheelAnswer;
      r.cx = static_cast<std::uint16_t>(s.wheel);
      s.wheel = 0;
      break;
    case 19:
      d.threshold = r.dx;
      break;
    default:
      break;
  }
}

void event(int col, int row, std::uint16_t buttons) {
  Driver& d = drv();
  d.used = true;
  State& s = d.s;
  const int old_x = s.x, old_y = s.y;
  s.x = col * 8;
  s.y = row * 8;
  clamp_position();
  // Mickeys at the default ratios: 8 per 8 pixels across, 16 per 8 down.
  s.mickeys_x += (s.x - old_x) * d.ratio_x / 8;
  s.mickeys_y += (s.y - old_y) * d.ratio_y / 8;
  for (std::size_t b = 0; b < d.log.size(); ++b) {
    const bool was = s.buttons & (1u << b);
    const bool now = buttons & (1u << b);
    ButtonLog& l = d.log[b];
    if (!was && now) {
      ++l.presses;
      l.press_x = s.x;
      l.press_y = s.y;
    } else if (was && !now) {
      ++l.releases;
      l.release_x = s.x;
      l.release_y = s.y;
    }
  }
  s.buttons = buttons & 7;
  // The count stays what CX can carry.
  if ((buttons & kWheelUp) && s.wheel > -0x7FFF) --s.wheel;
  if ((buttons & kWheelDown) && s.wheel < 0x7FFF) ++s.wheel;
}

const State& state() { return drv().s; }

bool pointer_visible() { return drv().installed && drv().s.show_counter >= 0; }

bool pointer_shown() { return pointer_visible() && drv().used; }

std::uint16_t pointer_cell(std::uint16_t cell) {
  const State& s = drv().s;
  if (s.text_type != 0) return cell;  // hardware cursor type: cell unchanged
  return static_cast<std::uint16_t>((cell & s.screen_mask) ^ s.cursor_mask);
}

}  // namespace pc::mouse
