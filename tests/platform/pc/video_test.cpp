// Runs of cells along a row leave the cells, the cursors, the work clock
// and the frames it shows as the same services called cell by cell do,
// wherever in the run the clock is looked at.
#include "platform/pc/video.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <ostream>
#include <span>
#include <string>
#include <vector>

#include "platform/pc/headless.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/presenter.hpp"
#include "platform/pc/wait.hpp"

namespace {

using namespace std::chrono_literals;
namespace video = pc::video;
namespace wait = pc::wait;

// The colour memory and every page's cursor.
std::string adapter_state() {
  const auto mem = video::segment(video::kColourSegment);
  std::string s(mem.begin(), mem.end());
  for (std::uint8_t page = 0; page < 8; ++page) {
    const video::CursorInfo c = video::get_cursor(page);
    s += static_cast<char>(c.col);
    s += static_cast<char>(c.row);
  }
  return s;
}

// Keeps what each frame showed.
class FrameRecorder : public pc::HeadlessPresenter {
 public:
  void present() override {
    HeadlessPresenter::present();
    shown.push_back(adapter_state());
  }
  std::vector<std::string> shown;
};

struct CellRun {
  const char* name;
  std::uint8_t page, row, col;
  int cells;
};

void PrintTo(const CellRun& r, std::ostream* os) { *os << r.name; }

const CellRun kRuns[] = {
    {"WithinARow", 0, 3, 10, 5},
    {"AcrossTheLastColumn", 0, 3, 77, 6},
    {"OnTheLastRow", 0, 24, 76, 4},
    {"BelowTheLastRow", 0, 25, 0, 3},
    {"ColumnByteWraps", 0, 5, 253, 6},
    {"OnAnotherPage", 1, 7, 70, 5},
    {"LongerThanTwoLooks", 0, 2, 0, 300},
};

struct Outcome {
  std::vector<std::string> frames;
  std::string after;
  int ticks_left;
  std::vector<std::uint8_t> read;
  bool operator==(const Outcome&) const = default;
};

enum class Way { Write, WriteOneByOne, Read, ReadOneByOne };

// The run made one way, with the clock looked at on the run's look-th tick
// (1 = its first) and a change on the screen for that look to show.
Outcome make_run(const CellRun& r, Way way, int look) {
  pc::power_on();
  FrameRecorder p;
  pc::set_presenter(&p);
  const auto mem = video::segment(video::kColourSegment);
  for (std::size_t i = 0; i < mem.size(); ++i) mem[i] = static_cast<std::uint8_t>(i * 7 + i / 256);
  wait::waited();
  while (wait::ticks_before_look() + 1 > look) wait::tick();
  p.advance_clock(1s);
  video::displayed()[0] ^= 0xFF;

  std::vector<std::uint8_t> cells(2 * static_cast<std::size_t>(r.cells));
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<std::uint8_t>(0x41 + i % 50);
  const auto at = [&](int i) { return static_cast<std::uint8_t>(r.col + i); };
  switch (way) {
    case Way::Write:
      video::write_cells(r.page, r.row, r.col, cells);
      break;
    case Way::WriteOneByOne:
      for (int i = 0; i < r.cells; ++i) {
        video::set_cursor_pos(r.page, r.row, at(i));
        video::write_char_attr(r.page, cells[2 * i], cells[2 * i + 1], 1);
      }
      break;
    case Way::Read:
      video::read_cells(r.page, r.row, r.col, cells);
      break;
    case Way::ReadOneByOne:
      for (int i = 0; i < r.cells; ++i) {
        video::set_cursor_pos(r.page, r.row, at(i));
        const std::uint16_t cell = video::read_char_attr(r.page);
        cells[2 * i] = static_cast<std::uint8_t>(cell & 0xFF);
        cells[2 * i + 1] = static_cast<std::uint8_t>(cell >> 8);
      }
      break;
  }
  pc::set_presenter(nullptr);
  return {p.shown, adapter_state(), wait::ticks_before_look(), cells};
}

class CellRunTest : public testing::TestWithParam<CellRun> {
 protected:
  void TearDown() override { pc::set_presenter(nullptr); }
};

// Every look from the run's first tick to one past its last (two ticks a
// cell written, one a cell read), and a few of a long run.
std::vector<int> looks(const CellRun& r, int ticks_per_cell) {
  std::vector<int> at;
  const int ticks = r.cells * ticks_per_cell;
  if (ticks > 20) return {1, 2, 3, 127, 128, 255, 256};
  for (int t = 1; t <= ticks + 1; ++t) at.push_back(t);
  return at;
}

TEST_P(CellRunTest, WrittenAtOnceAsCellByCell) {
  const CellRun& r = GetParam();
  for (const int look : looks(r, 2)) {
    SCOPED_TRACE(look);
    const Outcome at_once = make_run(r, Way::Write, look);
    const Outcome by_cell = make_run(r, Way::WriteOneByOne, look);
    ASSERT_EQ(at_once.frames.size(), look <= 2 * r.cells ? 1u : 0u);
    EXPECT_TRUE(at_once == by_cell);
  }
}

TEST_P(CellRunTest, ReadAtOnceAsCellByCell) {
  const CellRun& r = GetParam();
  for (const int look : looks(r, 1)) {
    SCOPED_TRACE(look);
    const Outcome at_once = make_run(r, Way::Read, look);
    const Outcome by_cell = make_run(r, Way::ReadOneByOne, look);
    ASSERT_EQ(at_once.frames.size(), look <= r.cells ? 1u : 0u);
    EXPECT_TRUE(at_once == by_cell);
  }
}

INSTANTIATE_TEST_SUITE_P(Runs, CellRunTest, testing::ValuesIn(kRuns),
                         [](const testing::TestParamInfo<CellRun>& p) { return std::string(p.param.name); });

// However a run reached video memory, the power-on after it leaves both
// memories blank, a span kept from before an earlier power-on included.
// A rectangle scrolled as the BIOS does it, one cell at a time over a copy
// of the screen: what scroll_up and scroll_down must leave.
struct Scroll {
  const char* name;
  bool up;
  std::uint8_t lines, top, left, bottom, right;
};

void PrintTo(const Scroll& s, std::ostream* os) { *os << s.name; }

const Scroll kScrolls[] = {
    {"WholeScreenUpOne", true, 1, 0, 0, 24, 79},
    {"WholeScreenDownOne", false, 1, 0, 0, 24, 79},
    {"WholeRowsUpThree", true, 3, 5, 0, 20, 79},
    {"WholeRowsDownSeven", false, 7, 2, 0, 23, 79},
    {"WholeRowsBlanked", true, 0, 4, 0, 9, 79},
    {"MoreLinesThanRows", false, 30, 10, 0, 12, 79},
    {"PastTheRightEdgeClipped", true, 2, 0, 0, 24, 200},
    {"PartOfEachRow", true, 2, 3, 10, 15, 60},
    {"PartOfEachRowDown", false, 4, 3, 0, 15, 78},
};

class ScrollTest : public testing::TestWithParam<Scroll> {};

TEST_P(ScrollTest, MovesAndBlanksAsCellByCell) {
  const Scroll& s = GetParam();
  pc::power_on();
  auto cells = video::displayed();
  for (std::size_t i = 0; i < cells.size(); ++i) cells[i] = static_cast<std::uint8_t>(i * 7 + i / 160);
  std::vector<std::uint8_t> want(cells.begin(), cells.end());
  const int bottom = std::min<int>(s.bottom, 24), right = std::min<int>(s.right, 79);
  const int height = bottom - s.top + 1;
  const int lines = (s.lines == 0 || s.lines >= height) ? height : s.lines;
  const std::vector<std::uint8_t> before = want;
  for (int row = s.top; row <= bottom; ++row) {
    const int src = s.up ? row + lines : row - lines;
    for (int col = s.left; col <= right; ++col) {
      const std::size_t at = (static_cast<std::size_t>(row) * 80 + col) * 2;
      if (src >= s.top && src <= bottom) {
        const std::size_t from = (static_cast<std::size_t>(src) * 80 + col) * 2;
        want[at] = before[from];
        want[at + 1] = before[from + 1];
      } else {
        want[at] = ' ';
        want[at + 1] = 0x1E;
      }
    }
  }
  if (s.up) {
    video::scroll_up(s.lines, 0x1E, s.top, s.left, s.bottom, s.right);
  } else {
    video::scroll_down(s.lines, 0x1E, s.top, s.left, s.bottom, s.right);
  }
  const auto got = video::displayed();
  EXPECT_EQ(std::vector<std::uint8_t>(got.begin(), got.end()), want);
}

INSTANTIATE_TEST_SUITE_P(Rects, ScrollTest, testing::ValuesIn(kScrolls),
                         [](const testing::TestParamInfo<Scroll>& p) { return std::string(p.param.name); });

struct Scribble {
  const char* name;
  void (*write)();
};

void fill(std::span<std::uint8_t> cells) {
  for (std::uint8_t& c : cells) c = 0xAB;
}

const Scribble kScribbles[] = {
    {"DisplayedPage", [] { fill(video::displayed()); }},
    {"LastPageOf43Rows",
     [] {
       video::set_rows(43);
       video::set_active_page(7);
       fill(video::displayed());
     }},
    {"MonoPage",
     [] {
       pc::power_on(true);
       fill(video::displayed());
     }},
    {"CharAttrService", [] { video::write_char_attr(0, 'x', 0x4E, 2000); }},
    {"KeptSegments",
     [] {
       const auto colour = video::segment(video::kColourSegment);
       const auto mono = video::segment(video::kMonoSegment);
       pc::power_on();
       fill(colour);
       fill(mono);
     }},
};

void PrintTo(const Scribble& s, std::ostream* os) { *os << s.name; }

class PowerOnTest : public testing::TestWithParam<Scribble> {};

TEST_P(PowerOnTest, LeavesBothMemoriesBlank) {
  pc::power_on();
  GetParam().write();
  pc::power_on();
  for (const std::uint16_t seg : {video::kColourSegment, video::kMonoSegment}) {
    const auto mem = video::segment(seg);
    std::size_t wrong = 0;
    for (std::size_t i = 0; i < mem.size(); i += 2) {
      if (mem[i] != ' ' || mem[i + 1] != 0x07) ++wrong;
    }
    EXPECT_EQ(wrong, 0u) << std::hex << seg;
  }
}

INSTANTIATE_TEST_SUITE_P(Scribbles, PowerOnTest, testing::ValuesIn(kScribbles),
                         [](const testing::TestParamInfo<Scribble>& p) { return std::string(p.param.name); });

}  // namespace
