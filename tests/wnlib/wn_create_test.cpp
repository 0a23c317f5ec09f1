// Window creation, copying, deletion and pane fitting.
#include <cctype>
#include <cstring>
#include <string>

#include "support/wn_fixture.hpp"
#include "wn_testkit.hpp"
#include "wnlib/wnlib.hpp"

namespace {

using namespace testing_pc;
using namespace wn_testkit;

class CreateTest : public WnTest {
 protected:
  void SetUp() override {
    WnTest::SetUp();
    fill_screen('.', 0x07);  // a background that differs from any window
    init_as_reader();
  }
};

struct Geometry {
  const char* what;
  int vsrows, vscols, x, y, viewcol, viewrow, height, width, border;
  int want_x, want_y, want_width, want_height, want_vsrows, want_vscols;
};

void PrintTo(const Geometry& c, std::ostream* os) { *os << c.what; }

class CreateGeometry : public CreateTest, public ::testing::WithParamInterface<Geometry> {};

TEST_P(CreateGeometry, ClampsToTheScreenAndTheVirtualScreen) {
  const Geometry& g = GetParam();
  const int h = wn_createw(g.vsrows, g.vscols, g.x, g.y, g.viewcol, g.viewrow, g.height, g.width,
                           0, g.border, nullptr, nullptr);
  ASSERT_GE(h, 0);
  const wn_record* w = wn_table[h];
  EXPECT_EQ(w->x, g.want_x);
  EXPECT_EQ(w->y, g.want_y);
  EXPECT_EQ(w->width, g.want_width);
  EXPECT_EQ(w->height, g.want_height);
  EXPECT_EQ(w->tiles[0]->height, g.want_height);
  EXPECT_EQ(w->tiles[0]->vsrows, g.want_vsrows);
  EXPECT_EQ(w->tiles[0]->vscols, g.want_vscols);
  const wn_rect r = wn_framerect(h);
  EXPECT_GE(r.x1, 1);
  EXPECT_GE(r.y1, 1);
  EXPECT_LE(r.x2, v_cols);
  EXPECT_LE(r.y2, v_rows);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, CreateGeometry,
    ::testing::Values(
        Geometry{"packet list", 10, 80, 1, 6, 1, 1, 10, 80, 5, 1, 6, 78, 10, 10, 80},
        Geometry{"pick list kept", 10, 80, 2, 10, 1, 1, 10, 76, 5, 2, 10, 76, 10, 10, 80},
        Geometry{"x moves left", 10, 80, 5, 10, 1, 1, 10, 76, 5, 3, 10, 76, 10, 10, 80},
        Geometry{"too high", 40, 80, 2, 10, 1, 1, 30, 76, 5, 2, 1, 76, 23, 40, 80},
        Geometry{"all zero", 0, 0, 0, 0, 0, 0, 0, 0, 5, 1, 1, 1, 1, 1, 1},
        Geometry{"short virtual screen", 5, 80, 2, 10, 1, 1, 10, 76, 5, 2, 10, 76, 5, 5, 80},
        Geometry{"frameless, 80 columns", 20, 80, 1, 1, 1, 1, 10, 78, 0, 1, 1, 78, 10, 20, 80},
        Geometry{"frameless, 79 columns", 20, 79, 1, 1, 1, 1, 10, 78, 0, 1, 1, 77, 10, 20, 79},
        Geometry{"reader at most", 400, 80, 1, 7, 1, 1, 16, 80, 5, 1, 7, 78, 16, 400, 80}),
    [](const ::testing::TestParamInfo<Geometry>& param_info) {
      std::string name = param_info.param.what;
      for (char& c : name) {
        if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
      }
      return name;
    });

TEST_F(CreateTest, NewWindowIsHiddenUnlistedAndDrawsNothing) {
  const auto before = snapshot();
  static const char kTileName[] = " ESC or Q to Exit ";
  const int h = wn_createw(10, 80, 2, 10, 1, 1, 10, 76, 0, 5, nullptr, kTileName);
  ASSERT_EQ(h, 0);
  const wn_record* w = wn_table[h];
  EXPECT_EQ(w->hidden, 1);
  EXPECT_EQ(w->below, NO_WINDOW);
  EXPECT_EQ(w->above, NO_WINDOW);
  EXPECT_EQ(w->attr, wn_inactattr);
  EXPECT_EQ(w->borderset, wn_borders[0]);
  EXPECT_EQ(w->namepos, 0);
  const wn_tile* t = w->tiles[0];
  EXPECT_EQ(t->name, kTileName);  // the caller's text, not a copy
  EXPECT_EQ(t->next, NO_TILE);
  EXPECT_EQ(t->prev, NO_TILE);
  EXPECT_EQ(t->barkind, 2);
  EXPECT_EQ(t->barstate, 2);
  EXPECT_EQ(t->nameattr, 0x0F);
  EXPECT_EQ(t->namepos, 1);
  EXPECT_EQ(t->curcol, 1);
  EXPECT_EQ(t->currow, 1);
  for (int i = 0; i < 10 * 80; ++i) {
    ASSERT_EQ(t->cells[i].ch, 0);
    ASSERT_EQ(t->cells[i].attr, 0x0F);
  }
  for (int s = 1; s < WN_MAXTILES; ++s) EXPECT_EQ(w->tiles[s], nullptr);
  EXPECT_EQ(wn_active, NO_WINDOW);
  EXPECT_EQ(wn_top, NO_WINDOW);
  EXPECT_EQ(snapshot() == before, true);
  EXPECT_EQ(wn_allocs, live_blocks());
}

TEST_F(CreateTest, VirtualScreenMayExceed32767Cells) {
  const int h = wn_createw(1000, 80, 1, 1, 1, 1, 16, 78, 0, 5, nullptr, nullptr);
  ASSERT_GE(h, 0);
  EXPECT_EQ(vs_putc(h, 0, 80, 1000, 14, 1, 'Z'), 0);
  EXPECT_EQ(vcell(h, 0, 80, 1000).ch, 'Z');
  EXPECT_EQ(vcell(h, 0, 80, 1000).attr, 0x1E);
  EXPECT_EQ(wn_locatevs(h, 0, 1, 5000), WN_ADJUSTED);
  EXPECT_EQ(wn_table[h]->tiles[0]->viewrow, 1000 - 16 + 1);
}

TEST_F(CreateTest, FramelessWindowNeedsTwoByTwoVirtualScreen) {
  wn_errmsgs = 1;
  script().key(kEnter);
  const int allocs = wn_allocs;
  EXPECT_EQ(wn_createw(1, 80, 1, 1, 1, 1, 10, 78, 0, 0, nullptr, nullptr), WN_BADPARAM);
  EXPECT_EQ(text_at(0, 0, 35), "Passed bad parameters to wn_createw");
  EXPECT_EQ(wn_allocs, allocs);
  EXPECT_EQ(wn_table[0], nullptr);

  wn_errmsgs = 0;
  EXPECT_EQ(wn_createw(20, 1, 1, 1, 1, 1, 10, 78, 0, 0, nullptr, nullptr), WN_BADPARAM);
  EXPECT_EQ(wn_createw(2, 2, 1, 1, 1, 1, 10, 78, 0, 0, nullptr, nullptr), 0);
  EXPECT_EQ(wn_table[0]->width, 0);
  EXPECT_EQ(wn_table[0]->height, 0);
}

TEST_F(CreateTest, NoFreeHandleGivesMinus10WithItsMessage) {
  for (int i = 0; i < WN_MAXWINDOWS; ++i) {
    ASSERT_EQ(wn_createw(1, 1, 1, 1, 1, 1, 1, 1, 0, 5, nullptr, nullptr), i);
  }
  EXPECT_EQ(wn_newhandle(), NO_WINDOW);
  const int allocs = wn_allocs;
  script().key(kEnter);
  EXPECT_EQ(wn_createw(1, 1, 1, 1, 1, 1, 1, 1, 0, 5, nullptr, nullptr), WN_MAXWIN);
  EXPECT_EQ(row_text(0).substr(0, 58),
            "Exceeded maximum number of allowable windows in wn_createw");
  EXPECT_EQ(text_at(0, 1, 40), "Press Ctrl-C to exit, Enter to continue?");
  EXPECT_EQ(wn_allocs, allocs);
  EXPECT_EQ(wn_table[NO_WINDOW], nullptr);

  wn_errmsgs = 0;
  EXPECT_EQ(wn_copyw(0), WN_MAXWIN);
}

// Each allocation of the creation fails in turn: what was built is released
// and the slot is left empty; only the failed allocation stays counted.
TEST_F(CreateTest, OutOfMemoryAtEachStepReleasesEverything) {
  wn_errmsgs = 0;
  for (int ok = 0; ok < 3; ++ok) {
    SCOPED_TRACE(ok);
    const int allocs = wn_allocs;
    script().key(kEnter);  // the allocator's key wait
    wn_failalloc_after(ok);
    EXPECT_EQ(wn_createw(10, 80, 1, 1, 1, 1, 10, 78, 0, 5, nullptr, nullptr), WN_NOMEM);
    wn_failalloc_after(-1);
    EXPECT_EQ(wn_table[0], nullptr);
    EXPECT_EQ(wn_allocs, allocs + 1);
    wn_allocs = allocs;
  }
}

TEST_F(CreateTest, CopyOwnsItsCellsAndSharesNames) {
  static const char kName[] = "Main";
  const int a = wn_createw(20, 80, 1, 1, 1, 1, 10, 78, 0, 5, kName, nullptr);
  split_last_tile(a, 4, 20, 80, kName);
  vs_putc(a, 1, 3, 2, 15, 0, 'Q');
  const int c = wn_copyw(a);
  ASSERT_EQ(c, 1);
  const wn_record* src = wn_table[a];
  const wn_record* dup = wn_table[c];
  EXPECT_EQ(dup->name, kName);
  EXPECT_EQ(dup->tiles[1]->name, kName);
  EXPECT_EQ(dup->hidden, 1);
  EXPECT_EQ(dup->lasttile, 1);
  EXPECT_NE(dup->tiles[1]->cells, src->tiles[1]->cells);
  EXPECT_EQ(vcell(c, 1, 3, 2).ch, 'Q');
  vs_putc(c, 1, 3, 2, 15, 0, 'R');
  EXPECT_EQ(vcell(a, 1, 3, 2).ch, 'Q');
  EXPECT_EQ(wn_allocs, live_blocks());
}

TEST_F(CreateTest, CopyFailureInALaterTileReleasesTheEarlierOnes) {
  wn_errmsgs = 0;
  const int a = wn_createw(20, 80, 1, 1, 1, 1, 10, 78, 0, 5, nullptr, nullptr);
  split_last_tile(a, 4, 20, 80);
  const int allocs = wn_allocs;
  // Record, tile 0 record, tile 0 cells, tile 1 record, then the failure.
  script().key(kEnter);
  wn_failalloc_after(4);
  EXPECT_EQ(wn_copyw(a), WN_NOMEM);
  wn_failalloc_after(-1);
  EXPECT_EQ(wn_table[1], nullptr);
  EXPECT_EQ(wn_allocs, allocs + 1);
}

TEST_F(CreateTest, DeleteFreesTheHandleForTheNextCreation) {
  for (int i = 0; i < 6; ++i) wn_createw(10, 80, 1, 1, 1, 1, 5, 20, 0, 5, nullptr, nullptr);
  EXPECT_EQ(wn_delw(3), 0);
  EXPECT_EQ(wn_table[3], nullptr);
  EXPECT_EQ(wn_createw(10, 80, 1, 1, 1, 1, 5, 20, 0, 5, nullptr, nullptr), 3);
  EXPECT_EQ(wn_allocs, live_blocks());
}

TEST_F(CreateTest, DeletingTheOnlyWindowEmptiesTheList) {
  const auto background = snapshot();
  const int h = wn_createw(10, 80, 2, 5, 1, 1, 10, 76, 0, 5, nullptr, nullptr);
  wn_openw(h);
  EXPECT_EQ(wn_active, h);
  EXPECT_EQ(wn_delw(h), 0);
  EXPECT_EQ(wn_active, NO_WINDOW);
  EXPECT_EQ(wn_top, NO_WINDOW);
  EXPECT_EQ(wn_bottom, NO_WINDOW);
  EXPECT_EQ(wn_allocs, live_blocks());
  EXPECT_TRUE(snapshot() == background);
}

TEST_F(CreateTest, DeletingANeverOpenedWindowTouchesNoOther) {
  const int a = wn_createw(10, 80, 2, 5, 1, 1, 10, 40, 0, 5, nullptr, nullptr);
  const int b = wn_createw(10, 80, 20, 8, 1, 1, 10, 40, 0, 5, nullptr, nullptr);
  const int c = wn_createw(10, 80, 30, 3, 1, 1, 5, 30, 0, 5, nullptr, nullptr);
  wn_openw(a);
  wn_openw(b);
  const wn_record ra = *wn_table[a], rb = *wn_table[b];
  const auto screen = snapshot();
  EXPECT_EQ(wn_delw(c), 0);
  EXPECT_EQ(std::memcmp(&ra, wn_table[a], sizeof ra), 0);
  EXPECT_EQ(std::memcmp(&rb, wn_table[b], sizeof rb), 0);
  EXPECT_EQ(wn_active, b);
  EXPECT_EQ(wn_top, b);
  EXPECT_EQ(wn_bottom, a);
  EXPECT_TRUE(snapshot() == screen);
}

TEST_F(CreateTest, DeleteOfABadHandleReportsFunction8) {
  script().key(kEnter);
  EXPECT_EQ(wn_delw(7), WN_BADHANDLE);
  EXPECT_EQ(text_at(0, 0, 35), "Passed bad window handle to wn_delw");
  wn_errmsgs = 0;
  EXPECT_EQ(wn_delw(-1), WN_BADHANDLE);
  EXPECT_EQ(wn_delw(NO_WINDOW), WN_BADHANDLE);
}

TEST_F(CreateTest, DeletingAHiddenActiveWindowLeavesNoActiveHandle) {
  const int a = wn_createw(10, 80, 2, 5, 1, 1, 10, 40, 0, 5, nullptr, nullptr);
  const int b = wn_createw(10, 80, 20, 8, 1, 1, 10, 40, 0, 5, nullptr, nullptr);
  wn_openw(a);
  wn_openw(b);
  wn_hidew(a);  // a, below, is hidden
  wn_hidew(b);  // the active state passes to a, hidden
  ASSERT_EQ(wn_active, a);
  wn_delw(a);
  EXPECT_EQ(wn_active, NO_WINDOW);
  // The freed handle goes to a new window, which must not come back active.
  EXPECT_EQ(wn_createw(10, 80, 2, 5, 1, 1, 10, 40, 0, 5, nullptr, nullptr), a);
  EXPECT_EQ(wn_active, NO_WINDOW);
}

TEST_F(CreateTest, FreetileRefusesAnOpenTile) {
  const int h = wn_createw(10, 80, 2, 5, 1, 1, 10, 40, 0, 5, nullptr, nullptr);
  EXPECT_EQ(wn_freetile(h, 0), WN_NOTDRAWN);
  ASSERT_NE(wn_table[h]->tiles[0], nullptr);
  wn_table[h]->tiles[0]->closed = 1;
  EXPECT_EQ(wn_freetile(h, 0), 0);
  EXPECT_EQ(wn_table[h]->tiles[0], nullptr);
  EXPECT_EQ(wn_allocs, live_blocks());
}

// Rows a short virtual screen cannot fill go to the pane below; the last
// pane gives them up to the window.
TEST_F(CreateTest, FittingPassesRowsDownTheChain) {
  const int h = wn_createw(30, 80, 1, 1, 1, 1, 20, 78, 0, 5, nullptr, nullptr);
  const int t1 = split_last_tile(h, 9, 30, 80);
  wn_record* w = wn_table[h];
  ASSERT_EQ(w->tiles[1]->height, 10);
  ASSERT_EQ(w->tiles[1]->top, 10);
  EXPECT_EQ(wn_fittiles(h, 0), 0);

  w->tiles[0]->vsrows = 6;  // three rows short
  EXPECT_EQ(wn_fittiles(h, 0), 1);
  EXPECT_EQ(w->tiles[0]->height, 6);
  EXPECT_EQ(w->tiles[t1]->height, 13);
  EXPECT_EQ(w->tiles[t1]->top, 7);
  EXPECT_EQ(w->height, 20);

  w->tiles[t1]->vsrows = 8;  // the last pane: the window shrinks
  EXPECT_EQ(wn_fittiles(h, t1), 1);
  EXPECT_EQ(w->tiles[t1]->height, 8);
  EXPECT_EQ(w->height, 15);

  w->tiles[t1]->vscols = 50;  // narrower: the window narrows
  w->tiles[t1]->viewcol = 40;
  EXPECT_EQ(wn_fittiles(h, t1), 1);
  EXPECT_EQ(w->width, 50);
  EXPECT_EQ(w->tiles[t1]->viewcol, 1);
}

}  // namespace
