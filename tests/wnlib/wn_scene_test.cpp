// One scene drawn by each update method lands in the same video memory.
#include <string>
#include <vector>

#include "platform/pc/console.hpp"
#include "platform/pc/video.hpp"
#include "support/wn_fixture.hpp"
#include "wn_testkit.hpp"
#include "wnlib/wnlib.hpp"

namespace {

using namespace testing_pc;
using namespace wn_testkit;

// Colours whose ANSI form comes back as the same attribute: foregrounds 7,
// 14 and 15, backgrounds 0 to 5 and 7 (the sequence table sends other
// foregrounds bold or underlined and backgrounds 6 and 8 as 3 and 7).
constexpr std::uint8_t kActive = 0x1F;
constexpr std::uint8_t kInactive = 0x3E;
constexpr std::uint8_t kTileName = 0x4F;

struct Scene {
  std::vector<std::string> steps;
  std::vector<std::vector<vs_cell>> screens;
  std::vector<vs_cell> first_saveunder;  // taken from the screen at the first open
};

void put_direct(const char* text, int col, int row) {
  auto d = pc::video::displayed();
  for (int i = 0; text[i]; ++i) {
    d[(static_cast<std::size_t>(row) * 80 + col + i) * 2] = static_cast<std::uint8_t>(text[i]);
    d[(static_cast<std::size_t>(row) * 80 + col + i) * 2 + 1] = 0x0F;
  }
}

Scene run_scene(int method) {
  pc::video::reset();
  pc::console::reset();
  wn_reset_state();
  fill_screen(0, 0x0F);  // what the ANSI method takes as the background
  wn_actattr = kActive;
  wn_inactattr = kInactive;
  wn_tileattr = kTileName;
  wn_defbars = 3;
  v_method = static_cast<std::uint8_t>(method);
  wn_init();
  // Written straight into video memory, as the program's fixed screens are.
  put_direct("HEADER", 5, 2);

  Scene s;
  auto shot = [&s](const char* step) {
    s.steps.emplace_back(step);
    s.screens.push_back(snapshot());
  };

  const int a = wn_createw(30, 100, 3, 2, 1, 1, 10, 40, 0, 5, "Alpha", nullptr);
  const int b = wn_createw(20, 60, 20, 6, 1, 1, 12, 40, 0, 5, nullptr, " Beta ");
  const int lower = split_last_tile(b, 5, 20, 60, "Lower");
  const int c = wn_createw(40, 100, 45, 12, 1, 1, 8, 30, 0, 5, "Gamma", nullptr);

  wn_openw(a);
  s.first_saveunder.assign(wn_saveunder->cells,
                           wn_saveunder->cells + wn_saveunder->rows * wn_saveunder->cols);
  for (int i = 1; i <= 14; ++i) vs_printf(a, 0, 15, 1, "Alpha line %d of the first window\n", i);
  shot("open A, text");

  wn_openw(b);
  for (int i = 1; i <= 6; ++i) vs_printf(b, 0, 14, 4, "Beta upper %d\n", i);
  for (int i = 1; i <= 9; ++i) vs_printf(b, lower, 7, 2, "Beta lower pane row %d\n", i);
  shot("open B, two panes");

  wn_openw(c);
  vs_printf(c, 0, 15, 5, "Gamma\tis\ton top\n");
  shot("open C");

  vs_locatecur(a, 0, 1, 9);
  vs_printf(a, 0, 14, 0, "more for A, partly under B");  // shown left of B only
  vs_putc(b, 0, 30, 2, 15, 3, '*');                      // shown
  vs_putc(b, lower, 30, 6, 15, 3, '#');                  // under C: its save-under
  shot("write under other windows");

  wn_scrollvs(a, 0, 2, 3);
  wn_updatescroll(a, 0);
  wn_locatevs(b, lower, 1, 4);
  wn_updatescroll(b, lower);
  wn_scrollvs(c, 0, 0, 1);
  wn_updatescroll(c, 0);
  shot("scroll");

  wn_zoomw();
  shot("zoom C");
  wn_zoomw();
  shot("unzoom");

  wn_hidew(b);
  shot("hide B");
  wn_hidew(b);
  shot("show B again");

  wn_suspw(c);
  vs_printf(c, 0, 7, 0, "while suspended");
  shot("suspend C, write");
  wn_suspw(c);
  shot("resume C");

  wn_openw(a);
  shot("open A again");
  wn_closew(c);
  shot("close C");
  wn_closew(a);
  wn_closew(b);
  wn_delw(a);
  wn_delw(b);
  wn_delw(c);
  shot("close and delete all");
  return s;
}

// The ANSI method writes a blank cell (character 0) as a space.
bool same_cell(vs_cell memory, vs_cell ansi) {
  const auto norm = [](std::uint8_t ch) { return ch == 0 ? std::uint8_t{' '} : ch; };
  return norm(memory.ch) == norm(ansi.ch) && memory.attr == ansi.attr;
}

std::string where(int i) {
  return "(" + std::to_string(i % 80 + 1) + ", " + std::to_string(i / 80 + 1) + ")";
}

class SceneTest : public WnTest {};

TEST_F(SceneTest, MemoryAndBiosMethodsGiveTheSameScreens) {
  const Scene memory = run_scene(V_MEMORY);
  const Scene bios = run_scene(V_BIOS);
  ASSERT_EQ(memory.screens.size(), bios.screens.size());
  for (std::size_t k = 0; k < memory.screens.size(); ++k) {
    SCOPED_TRACE(memory.steps[k]);
    for (std::size_t i = 0; i < memory.screens[k].size(); ++i) {
      ASSERT_TRUE(memory.screens[k][i] == bios.screens[k][i]) << where(static_cast<int>(i));
    }
  }
  EXPECT_TRUE(memory.first_saveunder == bios.first_saveunder);
}

TEST_F(SceneTest, AnsiMethodGivesTheSameScreensBarItsTwoLimits) {
  const Scene memory = run_scene(V_MEMORY);
  const Scene ansi = run_scene(V_ANSI);
  ASSERT_EQ(memory.screens.size(), ansi.screens.size());
  for (std::size_t k = 0; k < memory.screens.size(); ++k) {
    SCOPED_TRACE(memory.steps[k]);
    for (std::size_t i = 0; i < memory.screens[k].size(); ++i) {
      const bool bottom_right = i == 80 * 25 - 1;
      // Limit 1: the bottom-right cell is never sent (it would scroll the
      // terminal); only the zoomed window reaches it.
      if (bottom_right && memory.steps[k] == "zoom C") {
        EXPECT_EQ(memory.screens[k][i].ch, 0xBC);
        EXPECT_EQ(ansi.screens[k][i].ch, 0);
        continue;
      }
      ASSERT_TRUE(same_cell(memory.screens[k][i], ansi.screens[k][i]))
          << where(static_cast<int>(i)) << " memory " << int{memory.screens[k][i].ch} << "/"
          << int{memory.screens[k][i].attr} << " ansi " << int{ansi.screens[k][i].ch} << "/"
          << int{ansi.screens[k][i].attr};
    }
  }
  // Limit 2: the screen cannot be read back, so the save-under taken from
  // the screen at the first open holds blank cells where the other methods
  // hold what lay there (the directly written "HEADER").
  const std::size_t cols = 42;
  const std::size_t header = 1 * cols + 3;  // screen (6, 3) in A's frame from (3, 2)
  ASSERT_EQ(memory.first_saveunder.size(), ansi.first_saveunder.size());
  std::string under_memory;
  for (std::size_t i = 0; i < 6; ++i) {
    under_memory += static_cast<char>(memory.first_saveunder[header + i].ch);
  }
  EXPECT_EQ(under_memory, "HEADER");
  for (const vs_cell& cell : ansi.first_saveunder) {
    ASSERT_EQ(cell.ch, 0);
    ASSERT_EQ(cell.attr, 0x0F);
  }
}

// The scene itself shows what it should: this guards the comparison
// against a scene that draws nothing.
TEST_F(SceneTest, SceneDrawsItsWindows) {
  const Scene s = run_scene(V_MEMORY);
  auto text = [](const std::vector<vs_cell>& screen, int col, int row, int len) {
    std::string out;
    for (int i = 0; i < len; ++i) {
      out += static_cast<char>(screen[static_cast<std::size_t>(row - 1) * 80 + col - 1 + i].ch);
    }
    return out;
  };
  const auto& opened = s.screens[2];  // A, B, C open
  EXPECT_EQ(text(opened, 4, 3, 10), "Alpha line");
  EXPECT_EQ(text(opened, 21, 7, 10), "Beta upper");
  EXPECT_EQ(text(opened, 21, 13, 10), "Beta lower");
  EXPECT_EQ(text(opened, 46, 13, 5), "Gamma");
  EXPECT_EQ(opened[(12 - 1) * 80 + 45 - 1].attr, kActive);
  EXPECT_EQ(opened[(6 - 1) * 80 + 20 - 1].attr, kInactive);
  EXPECT_EQ(text(s.screens[3], 4, 11, 16), "more for A, part");
  EXPECT_EQ(text(s.screens[3], 50, 8, 1), "*");
  EXPECT_NE(text(s.screens[3], 50, 18, 1), "#");
  EXPECT_EQ(text(s.screens.back(), 50, 15, 1), std::string(1, '\0'));
  // After the lower pane's view moved down three rows and C closed.
  EXPECT_EQ(text(s.screens[s.screens.size() - 2], 50, 15, 1), "#");
  const auto& zoomed = s.screens[5];
  EXPECT_EQ(zoomed[0].ch, 0xC9);
  EXPECT_EQ(zoomed[80 * 25 - 1].ch, 0xBC);
  const auto& end = s.screens.back();
  for (const vs_cell& cell : end) {
    ASSERT_EQ(cell.ch, 0);
    ASSERT_EQ(cell.attr, 0x0F);
  }
}

}  // namespace
