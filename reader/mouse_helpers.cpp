// Mouse helpers: pointer visibility, clicks, the menu item under the
// pointer and pointer ranges, in the driver's pixels (8 to a text cell).
#include "reader/mouse_helpers.hpp"

#include "reader/reader_state.hpp"
#include "wnlib/wnlib.hpp"

namespace {

constexpr int kLeftOrRight = 0x3;

struct Range {
  int xmin, xmax, ymin, ymax;
};

// Indexed by kind.
constexpr Range kRanges[] = {
    {10, 635, 50, 120},  // kPacketListRange
    {5, 635, 1, 200},    // kWholeScreenRange
    {20, 630, 80, 165},  // kListsRange
};

// Right edges (exclusive) of the menu items on the bar's rows.
constexpr int kItemEnds[] = {150, 300, 500, 600};
constexpr int kBarBottom = 10;

}  // namespace

void show_mouse(int kind) {
  if (reader_state.mouse_in_use != 1) return;
  if (kind == kShowPointer) ms_show();
  if (kind == kHidePointer) ms_hide();
}

int mouse_clicked() {
  if (reader_state.mouse_in_use != 1) return 0;
  int buttons = 0, x = 0, y = 0;
  ms_getpos(buttons, x, y);
  if ((buttons & kLeftOrRight) == 0) return 0;
  do {
    ms_getpos(buttons, x, y);
  } while (buttons != 0);
  return 1;
}

int mouse_wheel() {
  if (reader_state.mouse_in_use != 1) return 0;
  return ms_wheel();
}

int mouse_menu_item() {
  if (reader_state.mouse_in_use != 1) return kNoMenuItem;
  int buttons = 0, x = 0, y = 0;
  ms_getpos(buttons, x, y);
  if (y >= kBarBottom) return kNoMenuItem;
  for (int i = 0; i < 4; ++i) {
    if (x < kItemEnds[i]) return i + 1;
  }
  return kNoMenuItem;
}

void set_mouse_range(int kind) {
  if (reader_state.mouse_in_use == 0) return;
  if (kind < kPacketListRange || kind > kListsRange) return;
  const Range& r = kRanges[kind];
  ms_xlimits(r.xmin, r.xmax);
  ms_ylimits(r.ymin, r.ymax);
}
