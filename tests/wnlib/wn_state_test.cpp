// Library state: start-up geometry per mode, the background image, the
// handle table, the counted allocator and the error reporter.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <type_traits>
#include <variant>

#include "platform/pc/console.hpp"
#include "platform/pc/keyboard.hpp"
#include "platform/pc/mouse.hpp"
#include "platform/pc/process.hpp"
#include "platform/pc/video.hpp"
#include "support/wn_fixture.hpp"
#include "wnlib/wnlib.hpp"

namespace {

using testing_pc::row_text;
using testing_pc::text_at;

class WnStateTest : public testing_pc::WnTest {};

vs_cell* colour_page(std::size_t byte_offset) {
  return reinterpret_cast<vs_cell*>(pc::video::segment(pc::video::kColourSegment).data() +
                                    byte_offset);
}

TEST_F(WnStateTest, GeometryByMode) {
  struct Case {
    const char* what;
    std::uint8_t mode;
    std::uint8_t egarows;
    std::uint8_t page;
    int cols, rows;
    std::uint8_t mode_after;
  };
  const Case cases[] = {
      {"mode 0", 0, 0, 0, 40, 25, 0},
      {"mode 1 ignores 43 rows", 1, 43, 0, 40, 25, 1},
      {"mode 2", 2, 0, 0, 80, 25, 2},
      {"mode 3", 3, 0, 0, 80, 25, 3},
      {"mode 3 with 43 rows", 3, 43, 0, 80, 43, 3},
      {"mode 7", 7, 0, 0, 80, 25, 7},
      {"graphics mode 4 becomes mode 3", 4, 0, 0, 80, 25, 3},
      {"mode 19 becomes mode 3 with 43 rows", 19, 43, 0, 80, 43, 3},
  };
  for (const Case& c : cases) {
    wn_reset_state();
    pc::video::reset();
    pc::video::set_mode(c.mode);
    v_egarows = c.egarows;
    if (c.egarows) pc::video::set_rows(c.egarows);
    EXPECT_EQ(wn_init(), 0) << c.what;
    EXPECT_EQ(v_cols, c.cols) << c.what;
    EXPECT_EQ(v_rows, c.rows) << c.what;
    EXPECT_EQ(pc::video::get_mode().mode, c.mode_after) << c.what;
    EXPECT_EQ(v_target, v_screen) << c.what;
    EXPECT_EQ(wn_allocs, 2) << c.what;
  }
}

// Every value the library starts with, as documented; after a run that
// changed them all, the reset gives each one back.
TEST_F(WnStateTest, ResetGivesBackEveryValueAsLoaded) {
  struct Value {
    const char* name;
    std::variant<int*, std::uint8_t*> var;
    int loaded;
  };
  const Value values[] = {
      {"wn_active", &wn_active, NO_WINDOW},   {"wn_bottom", &wn_bottom, NO_WINDOW},
      {"wn_top", &wn_top, NO_WINDOW},         {"v_cols", &v_cols, 80},
      {"v_rows", &v_rows, 25},                {"wn_frozen", &wn_frozen, 0},
      {"wn_zoomed", &wn_zoomed, 0},           {"wn_allocs", &wn_allocs, 0},
      {"v_page", &v_page, 0},                 {"wn_actattr", &wn_actattr, 0x0F},
      {"wn_inactattr", &wn_inactattr, 0x17},  {"wn_tileattr", &wn_tileattr, 0x0A},
      {"wn_errmsgs", &wn_errmsgs, 1},         {"v_method", &v_method, V_MEMORY},
      {"wn_defbars", &wn_defbars, 3},         {"v_egarows", &v_egarows, 0},
      {"v_snow", &v_snow, 0},                 {"v_snowchunk", &v_snowchunk, 150},
      {"v_curstart", &v_curstart, 6},         {"v_curend", &v_curend, 7},
      {"v_curvisible", &v_curvisible, 1},     {"ms_installed", &ms_installed, 0},
      {"ms_xpixels", &ms_xpixels, 640},       {"ms_ypixels", &ms_ypixels, 200},
  };
  auto get = [](const Value& v) {
    return std::visit([](auto* p) { return static_cast<int>(*p); }, v.var);
  };
  auto set = [](const Value& v, int to) {
    std::visit([to](auto* p) { *p = static_cast<std::remove_pointer_t<decltype(p)>>(to); }, v.var);
  };
  for (const Value& v : values) EXPECT_EQ(get(v), v.loaded) << v.name << " before any change";

  pc::video::set_cursor_shape(2, 4);
  ASSERT_EQ(wn_init(), 0);
  ASSERT_EQ(wn_openw(wn_createw(10, 10, 1, 1, 1, 1, 5, 5, 0, 5, nullptr, nullptr)), 0);
  for (const Value& v : values) set(v, v.loaded + 1);
  wn_failalloc_after(0);
  wn_reset_state();

  for (const Value& v : values) EXPECT_EQ(get(v), v.loaded) << v.name;
  EXPECT_EQ(wn_defborder, nullptr);
  EXPECT_EQ(wn_saveunder, nullptr);
  EXPECT_EQ(wn_compbuf, nullptr);
  EXPECT_EQ(wn_background, nullptr);
  EXPECT_EQ(v_screen, nullptr);
  for (int h = 0; h <= 256; ++h) ASSERT_EQ(wn_table[h], nullptr) << h;
  void* block = wn_alloc(8);
  EXPECT_NE(block, nullptr) << "no allocation failure left armed";
  wn_free(block);
}

TEST_F(WnStateTest, ScreenOfTheActivePage) {
  pc::video::set_active_page(1);
  wn_init();
  EXPECT_EQ(v_page, 1);
  EXPECT_EQ(v_screen, colour_page(25 * 80 * 2));
}

TEST_F(WnStateTest, MonochromeScreenIsAtTheStartOfItsBufferWhateverThePage) {
  pc::video::set_active_page(1);
  pc::video::bda(pc::video::kBdaVideoMode) = 7;  // the BIOS reports mode 7, page 1
  ASSERT_EQ(pc::video::get_mode().page, 1);
  wn_init();
  EXPECT_EQ(v_cols, 80);
  EXPECT_EQ(v_screen,
            reinterpret_cast<vs_cell*>(pc::video::segment(pc::video::kMonoSegment).data()));
}

TEST_F(WnStateTest, FortyThreeRowsGiveBuffersOf43Rows) {
  pc::video::set_rows(43);
  v_egarows = 43;
  std::uint8_t* cells = pc::video::segment(pc::video::kColourSegment).data();
  cells[(42 * 80 + 79) * 2] = 'Z';
  cells[(42 * 80 + 79) * 2 + 1] = 0x4E;
  wn_init();
  EXPECT_EQ(wn_background[42 * 80 + 79].ch, 'Z');
  EXPECT_EQ(wn_background[42 * 80 + 79].attr, 0x4E);
}

TEST_F(WnStateTest, BackgroundIsTheScreenOfTheMoment) {
  std::uint8_t* cells = pc::video::segment(pc::video::kColourSegment).data();
  cells[0] = 'Q';
  cells[1] = 0x1F;
  cells[(24 * 80 + 79) * 2] = 'E';
  const auto escapes = pc::console::escapes_written();
  wn_init();
  EXPECT_EQ(wn_background[0].ch, 'Q');
  EXPECT_EQ(wn_background[0].attr, 0x1F);
  EXPECT_EQ(wn_background[24 * 80 + 79].ch, 'E');
  EXPECT_EQ(pc::console::escapes_written(), escapes) << "no colour reset outside ANSI";
}

TEST_F(WnStateTest, AnsiMethodBlanksTheBackgroundAndResetsTheColours) {
  pc::console::write("\x1b[1;33;44m");
  std::uint8_t* cells = pc::video::segment(pc::video::kColourSegment).data();
  cells[0] = 'Q';
  v_method = V_ANSI;
  const auto escapes = pc::console::escapes_written();
  wn_init();
  for (int i = 0; i < 25 * 80; ++i) {
    ASSERT_EQ(wn_background[i].ch, 0) << i;
    ASSERT_EQ(wn_background[i].attr, 0x0F) << i;
  }
  EXPECT_EQ(pc::console::escapes_written(), escapes + 1);
  EXPECT_EQ(pc::console::ansi_attr(), 0x07) << "grey on black";
}

TEST_F(WnStateTest, StartUpKeepsTheCursorShapeAndEmptiesTheTable) {
  pc::video::set_cursor_shape(3, 9);
  static wn_record stale{};
  wn_table[17] = &stale;
  wn_table[256] = &stale;
  wn_init();
  EXPECT_EQ(v_curstart, 3);
  EXPECT_EQ(v_curend, 9);
  for (int h = 0; h <= 256; ++h) ASSERT_EQ(wn_table[h], nullptr) << h;
  EXPECT_EQ(wn_defborder, wn_borders[0]);
}

TEST_F(WnStateTest, MousePointerIsTheCellInComplementaryColours) {
  wn_init();
  EXPECT_EQ(ms_installed, 1);
  const pc::mouse::State& s = pc::mouse::state();
  EXPECT_EQ(s.text_type, 0);
  EXPECT_EQ(s.screen_mask, 0x77FF);
  EXPECT_EQ(s.cursor_mask, 0x7700);
  // Yellow on blue becomes blue on brown: colours complemented, intensity off.
  EXPECT_EQ(pc::mouse::pointer_cell(0x1E41), 0x6141);
}

TEST_F(WnStateTest, NoMouseDriverNoPointer) {
  pc::mouse::set_installed(false);
  wn_init();
  EXPECT_EQ(ms_installed, 0);
  EXPECT_EQ(pc::mouse::state().screen_mask, 0xFFFF);
}

TEST_F(WnStateTest, StartUpFailsWithOutOfMemory) {
  for (int succeed : {0, 1}) {
    wn_reset_state();
    wn_failalloc_after(succeed);
    script().then([] {
      EXPECT_EQ(text_at(0, 0, 13), "Out of memory");
    }).key(pc::keyboard::kSpace);
    EXPECT_EQ(wn_init(), WN_NOMEM) << succeed;
    EXPECT_EQ(wn_allocs, succeed + 1) << "the failed allocation still counts";
    EXPECT_TRUE(script().exhausted()) << "one key was waited for";
    pc::video::reset();
  }
}

TEST_F(WnStateTest, HandlesAreTheLowestEmptySlot) {
  static wn_record r{};
  EXPECT_EQ(wn_newhandle(), 0);
  for (int h = 0; h < 5; ++h) wn_table[h] = &r;
  wn_table[2] = nullptr;
  EXPECT_EQ(wn_newhandle(), 2);
  for (int h = 0; h < 256; ++h) wn_table[h] = &r;
  EXPECT_EQ(wn_newhandle(), NO_WINDOW);
  EXPECT_EQ(wn_table[256], nullptr);
  EXPECT_FALSE(wn_valid(NO_WINDOW));
  for (int h = 0; h < 256; ++h) wn_table[h] = nullptr;
}

TEST_F(WnStateTest, CountedAllocator) {
  void* a = wn_alloc(100);
  void* b = wn_alloc(0);
  ASSERT_NE(a, nullptr);
  ASSERT_NE(b, nullptr);
  EXPECT_EQ(wn_allocs, 2);
  EXPECT_EQ(wn_free(a), 0);
  EXPECT_EQ(wn_allocs, 1);

  wn_failalloc_after(0);
  script().key(pc::keyboard::kEnter);
  EXPECT_EQ(wn_alloc(10), nullptr);
  EXPECT_EQ(wn_allocs, 2);
  EXPECT_EQ(text_at(0, 0, 13), "Out of memory");
  EXPECT_EQ(text_at(13, 0, 1), " ") << "no line end";
  EXPECT_EQ(pc::video::get_cursor(0).col, 13);

  pc::video::reset();
  script().key(pc::keyboard::kEnter);
  EXPECT_EQ(wn_free(nullptr), 0);
  EXPECT_EQ(wn_allocs, 1);
  EXPECT_EQ(text_at(0, 0, 32), "Attempted to free a null pointer");
  EXPECT_TRUE(script().exhausted());
  wn_free(b);
}

TEST_F(WnStateTest, TwelveMessagesAndSixtyNames) {
  const char* messages[] = {
      "Passed bad window handle to",
      "Passed bad tile handle to",
      "Passed bad parameters to",
      "Passed NULL pointer to",
      "Function available only if screen frozen and or screen update method is DMA",
      "No active window to operate on in",
      "No active tile to operate on in",
      "Out of memory in",
      "Can't close last tile in a window in",
      "Exceeded maximum number of allowable windows in",
      "Exceeded maximum number of allowable tiles in",
      "Not enough space in active tile to split in",
  };
  for (int i = 0; i < 12; ++i) EXPECT_STREQ(wn_errmsg(-1 - i), messages[i]) << i;
  EXPECT_EQ(wn_errmsg(0), nullptr);
  EXPECT_EQ(wn_errmsg(-13), nullptr);
  EXPECT_EQ(wn_errmsg(WN_NOTDRAWN), nullptr);

  const char* names[] = {
      "wn_delt",       "wn_actt",        "wn_updatew",    "wn_updatet",     "wn_closet",
      "wn_openw",      "wn_flybox",      "wn_delw",       "wn_freeze",      "wn_defrost",
      "wn_init",       "wn_suspw",       "wn_actw",       "wn_redraw",      "wn_draww",
      "wn_movew",      "wn_locatew",     "wn_zoomw",      "wn_createw",     "wn_createt",
      "wn_suspt",      "wn_opent",       "wn_scrollvs",   "wn_sizet",       "wn_namew",
      "wn_namet",      "wn_chgbord",     "wn_closew",     "wn_hidew",       "wn_swapt",
      "wn_togborder",  "wn_restorescr",  "wn_savescr",    "wn_locatevs",    "wn_moverng",
      "wn_chgbordrng", "wn_sizerng",     "wn_chgcolor",   "wn_chgcolorrng", "wn_togbordrng",
      "vs_insrow",     "vs_delcolumn",   "vs_inscolumn",  "vs_delrow",      "vs_fillchar",
      "vs_puts",       "vs_locatecur",   "vs_printf",     "vs_putc",        "vs_gets",
      "vs_fillattr",   "v_smode",        "wn_togscroll",  "wn_togscrollrng", "wn_edlin",
      "wn_copyw",      "wn_copyt",       "wn_swapw",      "wn_openrelt",    "wn_openabst",
  };
  for (int i = 0; i < 60; ++i) EXPECT_STREQ(wn_funcname(i + 1), names[i]) << i + 1;
  EXPECT_EQ(wn_funcname(0), nullptr);
  EXPECT_EQ(wn_funcname(61), nullptr);
  EXPECT_EQ(F_WN_CREATEW, 19);
  EXPECT_EQ(F_V_SMODE, 52);
  EXPECT_EQ(F_WN_OPENABST, 60);
}

TEST_F(WnStateTest, ErrorReportAtTheTopLeftThenALineIsRead) {
  init_as_reader();
  pc::video::set_cursor_pos(0, 12, 70);
  bool prompted = false;
  script()
      .then([&] {
        prompted = true;
        EXPECT_EQ(text_at(0, 0, 68),
                  "Exceeded maximum number of allowable windows in wn_createw          ");
        EXPECT_EQ(row_text(1).substr(0, 40), "Press Ctrl-C to exit, Enter to continue?");
        EXPECT_EQ(pc::video::get_cursor(0).col, 40) << "no line end after the prompt";
      })
      .text("anything")
      .key(pc::keyboard::kEnter);
  wn_error(WN_MAXWIN, F_WN_CREATEW);
  EXPECT_TRUE(prompted);
  EXPECT_TRUE(script().exhausted()) << "the whole line up to Enter was read";
}

TEST_F(WnStateTest, CtrlCAtTheErrorPromptEndsTheProgram) {
  init_as_reader();
  script().key(pc::keyboard::kCtrlC).key(pc::keyboard::kEnter);
  try {
    wn_error(WN_BADHANDLE, F_WN_OPENW);
    FAIL() << "wn_error returned after Ctrl-C";
  } catch (const pc::ProgramExit& e) {
    EXPECT_NE(e.status, 0);
  }
  EXPECT_EQ(text_at(0, 0, 36), "Passed bad window handle to wn_openw");
}

TEST_F(WnStateTest, SilentErrorsPrintAndReadNothing) {
  init_as_reader();
  wn_errmsgs = 0;
  const std::string before = testing_pc::screen_bytes();
  wn_error(WN_BADTILE, F_WN_DELT);  // an empty script: any read would throw
  EXPECT_EQ(testing_pc::screen_bytes(), before);
  EXPECT_EQ(v_smode(99), WN_BADPARAM) << "the code is returned all the same";
}

}  // namespace
