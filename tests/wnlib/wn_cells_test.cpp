// Cell transfer by the three update methods.
#include <cstring>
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

class CellsTest : public WnTest, public ::testing::WithParamInterface<int> {
 protected:
  void start(int method) {
    fill_screen('.', 0x07);
    v_method = static_cast<std::uint8_t>(method);
    wn_init();
  }
};

std::vector<vs_cell> run_of(int count, std::uint8_t attr) {
  std::vector<vs_cell> cells(static_cast<std::size_t>(count));
  for (int i = 0; i < count; ++i) {
    cells[static_cast<std::size_t>(i)] = {static_cast<std::uint8_t>('A' + i % 26), attr};
  }
  return cells;
}

TEST_P(CellsTest, HundredCellsFrom75_3WrapIntoTheNextRows) {
  start(GetParam());
  const auto cells = run_of(100, 0x1F);
  wn_putcells(cells.data(), v_target, 75, 3, 100);
  // 0-based on the screen: row 2 from column 74, all of row 3, row 4 to 13.
  for (int i = 0; i < 100; ++i) {
    const int at = 2 * 80 + 74 + i;
    ASSERT_EQ(char_at(at % 80, at / 80), cells[static_cast<std::size_t>(i)].ch) << i;
    ASSERT_EQ(attr_at(at % 80, at / 80), 0x1F) << i;
  }
  EXPECT_EQ(char_at(73, 2), '.');
  EXPECT_EQ(char_at(14, 4), '.');
  EXPECT_EQ(attr_at(14, 4), 0x07);

  if (GetParam() == V_ANSI) return;  // nothing can be read back
  std::vector<vs_cell> back(100);
  wn_getcells(v_target, 75, 3, back.data(), 100);
  EXPECT_TRUE(back == cells);
}

INSTANTIATE_TEST_SUITE_P(Methods, CellsTest, ::testing::Values(V_MEMORY, V_BIOS, V_ANSI));

class CellsMemoryTest : public WnTest {};

TEST_F(CellsMemoryTest, SnowAvoidanceWaitsForEachBlockOf150Bytes) {
  v_snow = 1;
  wn_init();
  struct Case {
    int cells, waits;
  } cases[] = {{200, 3}, {75, 1}, {76, 2}, {1, 1}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.cells);
    const auto cells = run_of(c.cells, 0x1F);
    pc::video::clear_port_log();
    wn_putcells(cells.data(), v_screen, 1, 1, c.cells);
    EXPECT_EQ(pc::video::retrace_waits(), c.waits);
    std::vector<vs_cell> back(cells.size());
    pc::video::clear_port_log();
    wn_getcells(v_screen, 1, 1, back.data(), c.cells);
    EXPECT_EQ(pc::video::retrace_waits(), c.waits);
    EXPECT_TRUE(back == cells);
  }
  // Into the composition buffer nothing waits.
  const auto cells = run_of(200, 0x1F);
  pc::video::clear_port_log();
  wn_freeze();
  wn_putcells(cells.data(), v_target, 1, 1, 200);
  EXPECT_EQ(pc::video::retrace_waits(), 0);
  wn_defrost(1, 1, 0, 0);
}

TEST_F(CellsMemoryTest, RunIsCutAtTheEndOfTheBuffer) {
  wn_init();
  const auto cells = run_of(10, 0x1F);
  std::vector<vs_cell> guard(80 * 25 + 10, vs_cell{'#', 0x07});
  wn_putcells(cells.data(), guard.data(), 75, 25, 10);
  EXPECT_EQ(guard[80 * 25 - 1].ch, 'F');
  EXPECT_EQ(guard[80 * 25].ch, '#');
}

class CellsAnsiTest : public WnTest {
 protected:
  void SetUp() override {
    WnTest::SetUp();
    fill_screen('.', 0x07);
    v_method = V_ANSI;
    wn_init();
  }
};

TEST_F(CellsAnsiTest, LastRowNeverWritesTheBottomRightCell) {
  const auto before_row = row_text(23);
  const auto cells = run_of(80, 0x4E);
  wn_putcells(cells.data(), v_target, 1, 25, 80);
  for (int c = 0; c < 79; ++c) {
    ASSERT_EQ(char_at(c, 24), cells[static_cast<std::size_t>(c)].ch) << c;
    ASSERT_EQ(attr_at(c, 24), 0x4E) << c;
  }
  EXPECT_EQ(char_at(79, 24), '.');
  EXPECT_EQ(attr_at(79, 24), 0x07);
  EXPECT_EQ(row_text(23), before_row);  // no scroll
}

TEST_F(CellsAnsiTest, CharacterZeroIsWrittenAsASpace) {
  const vs_cell cells[2] = {{0, 0x1F}, {'x', 0x1F}};
  wn_putcells(cells, v_target, 10, 5, 2);
  EXPECT_EQ(char_at(9, 4), ' ');
  EXPECT_EQ(attr_at(9, 4), 0x1F);
  EXPECT_EQ(char_at(10, 4), 'x');
}

// One position sequence per run and one colour sequence per change of the
// colour pair; the first cell of every run gets its colour.
TEST_F(CellsAnsiTest, ColourSequencesOnlyWhereThePairChanges) {
  struct Case {
    std::vector<std::uint8_t> attrs;
    std::uint64_t escapes;
    std::uint8_t shown;  // the first cell's attribute after the console
  } cases[] = {
      {{0x1F, 0x1F, 0x1F}, 2, 0x1F},
      {{0x1F, 0x1F, 0x4E}, 3, 0x1F},
      {{0x1F, 0x4E, 0x1F}, 4, 0x1F},
      {{0x11}, 2, 0x19},  // foreground 1 goes out as bold blue
      {{0x11}, 2, 0x19},
  };
  for (const Case& c : cases) {
    std::vector<vs_cell> cells;
    for (std::uint8_t a : c.attrs) cells.push_back({'z', a});
    const std::uint64_t before = pc::console::escapes_written();
    wn_putcells(cells.data(), v_target, 3, 3, static_cast<int>(cells.size()));
    EXPECT_EQ(pc::console::escapes_written() - before, c.escapes);
    EXPECT_EQ(attr_at(2, 2), c.shown);
  }
}

// The bytes of a run: its position, then a colour sequence where the pair
// changes and the character (0 as a space); the bottom-right cell is left
// out, and a run goes on past it as if the screen had a row more.
TEST_F(CellsAnsiTest, TheBytesOfARun) {
  struct Case {
    int col, row;
    std::vector<vs_cell> cells;
    const char* bytes;
  } cases[] = {
      {7, 12, {{'a', 0x07}, {'b', 0x07}, {0, 0x07}}, "\x1b[12;7H\x1b[0;37;40mab "},
      {1, 1, {{'x', 0x00}, {'y', 0xFF}, {'z', 0x8E}},
       "\x1b[1;1H\x1b[0;1;30;40mx\x1b[0;1;37;5;47my\x1b[0;1;33;47mz"},
      {79, 24, {{'p', 0x1F}, {'q', 0x1F}, {'r', 0x1F}}, "\x1b[24;79H\x1b[0;1;37;44mpqr"},
      {79, 25, {{'p', 0x1F}, {'q', 0x2E}, {'r', 0x2E}},
       "\x1b[25;79H\x1b[0;1;37;44mp\x1b[0;1;33;42mr"},
      {80, 25, {{'p', 0x1F}, {'q', 0x2E}}, "\x1b[25;80H\x1b[0;1;33;42mq"},
      {80, 24, {{0xB3, 0x70}, {0xC4, 0x70}}, "\x1b[24;80H\x1b[0;1;30;47m\xB3\xC4"},
      {200, 1000, {{'w', 0x9A}}, "\x1b[1000;200H\x1b[0;32;5;44mw"},
  };
  std::string tap;
  pc::console::set_tap(&tap);
  for (const Case& c : cases) {
    tap.clear();
    wn_putcells(c.cells.data(), v_target, c.col, c.row, static_cast<int>(c.cells.size()));
    EXPECT_EQ(tap, c.bytes) << c.col << ',' << c.row;
  }
  pc::console::set_tap(nullptr);
}

TEST_F(CellsAnsiTest, ReadingLeavesTheDestinationUnchanged) {
  std::vector<vs_cell> dst(20, vs_cell{'k', 0x42});
  wn_getcells(v_target, 1, 1, dst.data(), 20);
  for (const vs_cell& c : dst) {
    EXPECT_EQ(c.ch, 'k');
    EXPECT_EQ(c.attr, 0x42);
  }
}

// Cells moved within one buffer, down or up by near and far distances and
// apart: as memmove leaves them.
TEST(MoveCellsTest, LeavesWhatMemmoveLeaves) {
  struct Move {
    std::size_t from, to, count;
  };
  const Move kMoves[] = {
      {0, 1, 200},   {1, 0, 200},     {0, 15, 300},   {15, 0, 300},  {0, 16, 300},
      {16, 0, 300},  {80, 0, 1920},   {0, 80, 1920},  {0, 37, 500},  {37, 0, 500},
      {0, 1000, 999}, {1000, 0, 1000}, {5, 5, 100},    {3, 900, 0},
  };
  for (const Move& m : kMoves) {
    std::vector<vs_cell> want(2100), got;
    for (std::size_t i = 0; i < want.size(); ++i) {
      want[i] = {static_cast<std::uint8_t>(i), static_cast<std::uint8_t>(i >> 8)};
    }
    got = want;
    std::memmove(want.data() + m.to, want.data() + m.from, m.count * sizeof(vs_cell));
    wn_movecells(got.data() + m.to, got.data() + m.from, m.count);
    EXPECT_EQ(0, std::memcmp(want.data(), got.data(), want.size() * sizeof(vs_cell)))
        << m.from << " -> " << m.to << ", " << m.count;
  }
}

}  // namespace
