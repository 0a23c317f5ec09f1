// Random sequences of window operations keep memory, the count of blocks
// and the stacking list sound, and leave the background once all is gone.
#include <algorithm>
#include <array>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "support/wn_fixture.hpp"
#include "wn_testkit.hpp"
#include "wnlib/wnlib.hpp"

namespace {

using namespace testing_pc;
using namespace wn_testkit;

constexpr int kSlots = 5;

// The stacking list runs from wn_bottom to wn_top with matching links.
::testing::AssertionResult list_is_sound() {
  std::set<int> seen;
  int prev = NO_WINDOW;
  for (int h = wn_bottom; h != NO_WINDOW; h = wn_table[h]->above) {
    if (!wn_valid(h)) return ::testing::AssertionFailure() << "listed handle " << h << " is free";
    if (!seen.insert(h).second) return ::testing::AssertionFailure() << "cycle at " << h;
    if (wn_table[h]->below != prev) return ::testing::AssertionFailure() << "below of " << h;
    prev = h;
  }
  if (prev != wn_top) return ::testing::AssertionFailure() << "top is " << wn_top;
  for (int h = 0; h < WN_MAXWINDOWS; ++h) {
    if (wn_table[h] && !seen.count(h) &&
        (wn_table[h]->below != NO_WINDOW || wn_table[h]->above != NO_WINDOW)) {
      return ::testing::AssertionFailure() << "unlisted " << h << " keeps links";
    }
  }
  if (wn_active != NO_WINDOW && !wn_valid(wn_active)) {
    return ::testing::AssertionFailure() << "active " << wn_active << " is free";
  }
  return ::testing::AssertionSuccess();
}

class PropertyTest : public WnTest, public ::testing::WithParamInterface<int> {};

TEST_P(PropertyTest, RandomOperationsKeepTheLibrarySound) {
  const int method = GetParam();
  fill_screen(0, 0x0F);
  wn_errmsgs = 0;
  wn_defbars = 3;
  v_method = static_cast<std::uint8_t>(method);
  ASSERT_EQ(wn_init(), 0);
  const auto background = snapshot();

  std::mt19937 rng(20240611u + static_cast<unsigned>(method));
  auto pick = [&rng](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  std::array<int, kSlots> handle;
  handle.fill(-1);
  static const char* const kNames[] = {nullptr, "Name", " A rather long window name here "};
  const int steps = method == V_MEMORY ? 2000 : 600;
  int most_shown = 0;

  for (int step = 0; step < steps; ++step) {
    const int slot = pick(0, kSlots - 1);
    const int h = handle[static_cast<std::size_t>(slot)];
    const int op = pick(0, 11);
    SCOPED_TRACE("step " + std::to_string(step) + " op " + std::to_string(op) + " window " +
                 std::to_string(h));
    if (h < 0) {
      const int border = pick(0, 9) == 0 ? 0 : (pick(0, 5) == 0 ? pick(1, 4) : 5);
      const int vsrows = pick(0, 60), vscols = pick(0, 120);
      const int r = wn_createw(vsrows, vscols, pick(0, 85), pick(0, 30), pick(0, 5), pick(0, 5),
                               pick(0, 30), pick(0, 90), 0, border, kNames[pick(0, 2)],
                               kNames[pick(0, 2)]);
      if (border == 0 && (vsrows < 2 || vscols < 2)) {
        ASSERT_EQ(r, WN_BADPARAM);
      } else {
        ASSERT_GE(r, 0);
        handle[static_cast<std::size_t>(slot)] = r;
        const wn_record* w = wn_table[r];
        if (border == 5 && w->height >= 4 && pick(0, 2) == 0) {
          split_last_tile(r, pick(1, w->height - 3), pick(1, 40), pick(1, 100), kNames[pick(0, 1)]);
          wn_fittiles(r, 0);
        }
      }
    } else {
      const wn_record* w = wn_table[h];
      const int t = w->lasttile == 0 || pick(0, 1) == 0 ? 0 : w->lasttile;
      switch (op) {
        case 0:
        case 1:
          ASSERT_EQ(wn_openw(h), 0);
          break;
        case 2:
          ASSERT_EQ(wn_closew(h), 0);
          break;
        case 3:
          ASSERT_EQ(wn_hidew(h), 0);
          break;
        case 4:
          ASSERT_EQ(wn_delw(h), 0);
          handle[static_cast<std::size_t>(slot)] = -1;
          break;
        case 5:
        case 6: {
          std::string text;
          const int n = pick(0, 120);
          for (int i = 0; i < n; ++i) {
            const int k = pick(0, 20);
            text += k == 0 ? '\n' : k == 1 ? '\t' : k == 2 ? '\r' : static_cast<char>(pick(32, 126));
          }
          ASSERT_EQ(vs_printf(h, t, pick(0, 15), pick(0, 7), "%s", text.c_str()), 0);
          break;
        }
        case 7:
          wn_scrollvs(h, t, pick(-5, 5), pick(-20, 20));
          ASSERT_EQ(wn_updatescroll(h, t), 0);
          break;
        case 8:
          wn_locatevs(h, t, pick(-3, 50), pick(-3, 80));
          break;
        case 9: {
          const wn_tile* tile = w->tiles[t];
          ASSERT_EQ(vs_delrow(h, t, 1, 1, tile->vscols, tile->vsrows, pick(0, 3), 7, 1), 0);
          break;
        }
        case 10:
          // A zoom ends before anything else changes the list.
          if (wn_zoomw() == 0) {
            if (wn_valid(wn_active)) vs_printf(wn_active, wn_table[wn_active]->acttile, 15, 0, "z");
            ASSERT_EQ(wn_zoomw(), 0);
          }
          break;
        case 11:
          // Suspend, write, resume.
          if (wn_suspw(h) == 0) {
            vs_printf(h, t, 14, 1, "suspended output");
            ASSERT_EQ(wn_suspw(h), 0);
          }
          break;
      }
    }
    int shown = 0;
    for (int k : handle) shown += k >= 0 && wn_table[k]->hidden == 0;
    most_shown = std::max(most_shown, shown);
    ASSERT_EQ(wn_allocs, live_blocks());
    ASSERT_TRUE(list_is_sound());
    ASSERT_EQ(wn_frozen, 0);
    ASSERT_EQ(v_target, v_screen);
    ASSERT_EQ(wn_zoomed, 0);
  }

  for (int s = 0; s < kSlots; ++s) {
    const int h = handle[static_cast<std::size_t>(s)];
    if (h >= 0) {
      ASSERT_EQ(wn_closew(h), 0);
    }
  }
  for (int s = 0; s < kSlots; ++s) {
    const int h = handle[static_cast<std::size_t>(s)];
    if (h >= 0) {
      ASSERT_EQ(wn_delw(h), 0);
    }
  }
  // The run did reach overlapping windows.
  EXPECT_GE(most_shown, 4);
  for (int h = 0; h < WN_MAXWINDOWS; ++h) ASSERT_EQ(wn_table[h], nullptr) << h;
  EXPECT_EQ(wn_allocs, live_blocks());
  EXPECT_EQ(wn_top, NO_WINDOW);
  EXPECT_EQ(wn_bottom, NO_WINDOW);

  // The screen is the background again (the ANSI method writes blanks as
  // spaces).
  const auto screen = snapshot();
  for (std::size_t i = 0; i < screen.size(); ++i) {
    const std::uint8_t ch = method == V_ANSI && screen[i].ch == ' ' ? 0 : screen[i].ch;
    ASSERT_EQ(ch, background[i].ch) << i;
    ASSERT_EQ(screen[i].attr, background[i].attr) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(Methods, PropertyTest, ::testing::Values(V_MEMORY, V_BIOS, V_ANSI));

}  // namespace
