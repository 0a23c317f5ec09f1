// The library's device services: video mode, cursor shape and placement,
// BIOS cells, keys, and the mouse-driver wrappers.
#include <gtest/gtest.h>

#include <cstdlib>
#include <utility>
#include <vector>

#include "platform/pc/console.hpp"
#include "platform/pc/keyboard.hpp"
#include "platform/pc/mouse.hpp"
#include "platform/pc/video.hpp"
#include "platform/pc/machine.hpp"
#include "support/wn_fixture.hpp"
#include "wn_testkit.hpp"
#include "wnlib/wnlib.hpp"

namespace {

using testing_pc::text_at;

class DeviceTest : public testing_pc::WnTest {
 protected:
  // One framed window with one tile, put together by hand so that only the
  // cursor placement is under test: interior at columns x+1.., rows y+1...
  int make_window(int x, int y, int width, int height, int vsrows, int vscols) {
    auto* w = static_cast<wn_record*>(std::calloc(1, sizeof(wn_record)));
    auto* t = static_cast<wn_tile*>(std::calloc(1, sizeof(wn_tile)));
    t->cells = static_cast<vs_cell*>(std::calloc(static_cast<std::size_t>(vsrows * vscols),
                                                 sizeof(vs_cell)));
    t->next = t->prev = NO_TILE;
    t->height = height;
    t->vsrows = vsrows;
    t->vscols = vscols;
    t->curcol = t->currow = t->viewcol = t->viewrow = 1;
    w->x = x;
    w->y = y;
    w->border = 5;
    w->width = width;
    w->height = height;
    w->below = w->above = NO_WINDOW;
    w->tiles[0] = t;
    wn_table[0] = w;
    return 0;
  }
  wn_tile& tile0() { return *wn_table[0]->tiles[0]; }
};

TEST_F(DeviceTest, SetModeRefusesModesOutside0To15) {
  init_as_reader();
  wn_errmsgs = 0;
  struct Case {
    int mode, result;
  };
  const Case cases[] = {{16, WN_BADPARAM}, {-1, WN_BADPARAM}, {0x80, WN_BADPARAM},
                        {255, WN_BADPARAM}, {3, 0},          {15, 0}};
  for (const Case& c : cases) {
    pc::video::set_mode(3);
    pc::video::segment(pc::video::kColourSegment)[0] = 'K';  // a mode set blanks it
    EXPECT_EQ(v_smode(c.mode), c.result) << c.mode;
    const bool changed = pc::video::segment(pc::video::kColourSegment)[0] != 'K';
    EXPECT_EQ(changed, c.result == 0) << c.mode;
  }
  pc::video::set_mode(3);
  EXPECT_EQ(v_smode(1), 0);
  EXPECT_EQ(v_getmode(), 1);
}

TEST_F(DeviceTest, RefusedModeIsReportedAsV_smode) {
  init_as_reader();
  script()
      .then([] { EXPECT_EQ(text_at(0, 0, 32), "Passed bad parameters to v_smode"); })
      .key(pc::keyboard::kEnter);
  EXPECT_EQ(v_smode(16), WN_BADPARAM);
  EXPECT_TRUE(script().exhausted());
}

TEST_F(DeviceTest, UpdatesNeverShowACursorTheApplicationSwitchedOff) {
  pc::video::set_cursor_shape(4, 7);
  init_as_reader();
  cursor_off();
  EXPECT_NE(pc::video::get_cursor(0).start & 0x20, 0);
  v_hideshape();
  v_writecell(1, 1, 'x', 0x07);
  v_restoreshape();
  EXPECT_NE(pc::video::get_cursor(0).start & 0x20, 0) << "still hidden";
  EXPECT_EQ(v_curvisible, 0);

  cursor_on();
  v_hideshape();
  EXPECT_NE(pc::video::get_cursor(0).start & 0x20, 0);
  EXPECT_EQ(v_curvisible, 1) << "hiding for an update is not the application's choice";
  v_restoreshape();
  const auto c = pc::video::get_cursor(0);
  EXPECT_EQ(c.start, 4);
  EXPECT_EQ(c.end, 7);
}

TEST_F(DeviceTest, FortyThreeRowShapeGoesAroundTheEmulationBit) {
  init_as_reader();
  v_egarows = 43;
  pc::video::bda(pc::video::kBdaEgaInfo) = 0x60;
  pc::video::clear_port_log();
  v_setshape(6, 0);
  EXPECT_EQ(pc::video::bda(pc::video::kBdaEgaInfo), 0x60) << "restored";
  EXPECT_EQ(pc::video::get_cursor(0).start, 6);
  ASSERT_EQ(pc::video::port_log().size(), 1u);
  EXPECT_EQ(pc::video::port_log()[0], (std::pair<std::uint16_t, std::uint8_t>{0x3B4, 0x14}));

  v_egarows = 0;
  pc::video::clear_port_log();
  v_setshape(6, 7);
  EXPECT_TRUE(pc::video::port_log().empty());
}

TEST_F(DeviceTest, CursorPlacementFollowsTheActiveTile) {
  init_as_reader();
  make_window(1, 3, 10, 4, 20, 30);  // interior columns 2-11, rows 4-7 (1-based)
  wn_active = 0;
  tile0().curcol = 2;
  tile0().currow = 2;
  wn_placecursor();
  auto c = pc::video::get_cursor(0);
  EXPECT_EQ(c.col, 2);  // screen column 3, row 5, 1-based
  EXPECT_EQ(c.row, 4);

  tile0().viewrow = 5;  // the cursor row scrolled out of the pane
  wn_placecursor();
  c = pc::video::get_cursor(0);
  EXPECT_EQ(c.col, 80);
  EXPECT_EQ(c.row, 25);
}

TEST_F(DeviceTest, AnsiMethodPlacesTheCursorWithSequences) {
  v_method = V_ANSI;
  wn_init();
  make_window(1, 3, 10, 4, 20, 30);
  wn_active = 0;
  tile0().curcol = 2;
  tile0().currow = 2;
  pc::video::set_cursor_pos(0, 0, 0);
  const auto before = pc::console::escapes_written();
  wn_placecursor();
  EXPECT_EQ(pc::console::escapes_written(), before + 1);
  auto c = pc::video::get_cursor(0);
  EXPECT_EQ(c.col, 2) << "\\e[5;3H";
  EXPECT_EQ(c.row, 4);

  tile0().viewcol = 3;
  wn_placecursor();  // \e[26;81H: the console stops at its last cell
  EXPECT_EQ(pc::console::escapes_written(), before + 2);
  c = pc::video::get_cursor(0);
  EXPECT_EQ(c.col, 79);
  EXPECT_EQ(c.row, 24);
}

TEST_F(DeviceTest, NoActiveWindowLeavesTheCursorAlone) {
  init_as_reader();
  make_window(1, 3, 10, 4, 20, 30);  // exists, but is not active
  pc::video::set_cursor_pos(0, 9, 33);
  EXPECT_EQ(wn_placecursor(), 0);
  const auto c = pc::video::get_cursor(0);
  EXPECT_EQ(c.col, 33);
  EXPECT_EQ(c.row, 9);
}

TEST_F(DeviceTest, CellsGoThroughTheLibrarysPage) {
  std::uint8_t* colour = pc::video::segment(pc::video::kColourSegment).data();
  const std::size_t page1 = 4000;
  colour[(4 * 80 + 2) * 2] = 'a';
  colour[page1 + (4 * 80 + 2) * 2] = 'b';
  colour[page1 + (4 * 80 + 2) * 2 + 1] = 0x5C;
  pc::video::set_active_page(1);
  init_as_reader();
  EXPECT_EQ(v_readcell(3, 5), 0x5C00 | 'b');
  v_writecell(80, 25, 'z', 0x21);
  EXPECT_EQ(colour[page1 + (24 * 80 + 79) * 2], 'z');
  EXPECT_EQ(colour[page1 + (24 * 80 + 79) * 2 + 1], 0x21);
  EXPECT_EQ(colour[(24 * 80 + 79) * 2], ' ') << "page 0 untouched";
  const auto c = pc::video::get_cursor(1);
  EXPECT_EQ(c.col, 79) << "the cursor moved as a side effect";
  EXPECT_EQ(c.row, 24);
}

// A run goes on into the next rows and stops after the last, as the cells
// one at a time did; positions off the screen move only the cursor.
TEST_F(DeviceTest, RunsOfCellsAsCellByCell) {
  struct Case {
    int col, row, count;
  } cases[] = {{75, 3, 100}, {78, 24, 10}, {70, 25, 20}, {0, 2, 3}, {85, 2, 3}, {1, 1, 2000}};
  const auto state = [] {
    const auto mem = pc::video::segment(pc::video::kColourSegment);
    const auto c = pc::video::get_cursor(v_page);
    return std::make_pair(std::vector<std::uint8_t>(mem.begin(), mem.end()), std::make_pair(c.col, c.row));
  };
  const auto fresh = [this] {
    wn_reset_state();
    pc::power_on();
    init_as_reader();
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.col << ',' << c.row << ',' << c.count);
    std::vector<vs_cell> cells(static_cast<std::size_t>(c.count));
    for (int i = 0; i < c.count; ++i) cells[i] = {static_cast<std::uint8_t>('a' + i % 26), 0x1E};

    fresh();
    v_writecells(c.col, c.row, cells.data(), c.count);
    const auto at_once = state();
    std::vector<vs_cell> read(cells.size(), vs_cell{'?', 0x11});
    v_readcells(c.col, c.row, read.data(), c.count);
    const auto read_at_once = std::make_pair(read, state());

    fresh();
    std::vector<vs_cell> read_by_cell(cells.size(), vs_cell{'?', 0x11});
    for (const bool reading : {false, true}) {
      int col = c.col, row = c.row;
      for (int i = 0; i < c.count && row <= v_rows; ++i) {
        if (reading) {
          const int v = v_readcell(col, row);
          read_by_cell[i] = {static_cast<std::uint8_t>(v & 0xFF), static_cast<std::uint8_t>(v >> 8)};
        } else {
          v_writecell(col, row, cells[i].ch, cells[i].attr);
        }
        if (++col > v_cols) {
          col = 1;
          ++row;
        }
      }
      if (!reading) {
        EXPECT_EQ(at_once, state());
      }
    }
    EXPECT_EQ(read_at_once, std::make_pair(read_by_cell, state()));
  }
}

TEST_F(DeviceTest, ModePageAndCursorQueries) {
  pc::video::set_mode(7);
  pc::video::set_cursor_pos(0, 11, 22);
  pc::video::set_cursor_shape(2, 12);
  int col, row, start, end;
  v_getcursor(col, row, start, end);
  EXPECT_EQ(v_getmode(), 7);
  EXPECT_EQ(v_getpage(), 0);
  EXPECT_EQ(col, 22);
  EXPECT_EQ(row, 11);
  EXPECT_EQ(start, 2);
  EXPECT_EQ(end, 12);
}

TEST_F(DeviceTest, KeysAreWholeCodes) {
  script().key(pc::keyboard::kF1).key(0x1E61);
  EXPECT_EQ(kb_getkey(), pc::keyboard::kF1);
  EXPECT_EQ(kb_getkey(), 0x1E61);
  pc::video::bda(pc::video::kBdaKeyboardFlags) = 0x04;
  EXPECT_EQ(kb_flags() & 0xFF, 0x04);
}

TEST_F(DeviceTest, MousePresence) {
  struct Case {
    bool installed;
    std::uint16_t answer;
    int present;
    int calls;
  };
  const Case cases[] = {{false, 0xFFFF, 0, 0}, {true, 0x0000, 0, 1}, {true, 0x1234, 0, 1},
                        {true, 0xFFFF, 1, 1}};
  for (const Case& c : cases) {
    pc::mouse::reset_model();
    pc::mouse::set_installed(c.installed);
    pc::mouse::set_reset_answer(c.answer);
    EXPECT_EQ(ms_present(), c.present) << c.answer;
    EXPECT_EQ(pc::mouse::calls(), c.calls) << "driver calls";
  }
}

TEST_F(DeviceTest, PixelsToCells) {
  struct Case {
    int x, y, col, row;
  };
  const Case cases[] = {{72, 16, 10, 3}, {7, 7, 1, 1}, {0, 0, 1, 1}, {639, 199, 80, 25},
                        {8, 8, 2, 2}};
  for (const Case& c : cases) {
    int x = c.x, y = c.y;
    ms_tocell(x, y);
    EXPECT_EQ(x, c.col) << c.x;
    EXPECT_EQ(y, c.row) << c.y;
  }
}

TEST_F(DeviceTest, DriverWrappersPassTheirRegisters) {
  ms_reset();
  ms_xlimits(10, 635);
  ms_ylimits(16, 120);
  const pc::mouse::State& s = pc::mouse::state();
  EXPECT_EQ(s.xmin, 10);
  EXPECT_EQ(s.xmax, 635);
  EXPECT_EQ(s.ymin, 16);
  EXPECT_EQ(s.ymax, 120);

  ms_setpos(300, 40);
  int buttons = -1, x = -1, y = -1;
  ms_getpos(buttons, x, y);
  EXPECT_EQ(buttons, 0);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 40);

  ms_show();
  EXPECT_TRUE(pc::mouse::pointer_visible());
  ms_hide();
  EXPECT_FALSE(pc::mouse::pointer_visible());

  ms_textcursor(1, 6, 7);
  EXPECT_EQ(s.text_type, 1);
  EXPECT_EQ(s.screen_mask, 6);
  EXPECT_EQ(s.cursor_mask, 7);

  pc::mouse::event(20, 10, 1);
  pc::mouse::event(21, 10, 0);
  int status = 0, count = 0;  // button 0
  ms_pressinfo(status, count, x, y);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(x, 160);
  EXPECT_EQ(y, 80);
  count = 0;
  ms_releaseinfo(status, count, x, y);
  EXPECT_EQ(count, 1);
  EXPECT_EQ(x, 168);

  int h = 0, v = 0;
  ms_motion(h, v);
  ms_motion(h, v);
  EXPECT_EQ(h, 0) << "motion counts since the last call";

  pc::mouse::event(21, 10, pc::mouse::kWheelUp);
  pc::mouse::event(21, 10, pc::mouse::kWheelUp);
  EXPECT_EQ(ms_wheel(), -2);
  EXPECT_EQ(ms_wheel(), 0) << "notches since the last call";
  pc::mouse::event(21, 10, pc::mouse::kWheelDown);
  pc::mouse::set_installed(false);
  EXPECT_EQ(ms_wheel(), 0) << "no driver: no wheel";
}

}  // namespace
