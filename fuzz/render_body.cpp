// A body rendered into the message window, into one that keeps half its
// rows both with the rows that scroll off stepped over and written, and to
// the console; the body walked whole and a step at a time.
//
// Input: a byte for the console's first body index (the window starts as
// the reader's does), a flags byte (bit 0: plain mode), then the body.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "fuzz/fresh_pc.hpp"
#include "platform/pc/console.hpp"
#include "reader/body.hpp"
#include "reader/format/body_cursor.hpp"
#include "reader/format/body_markup.hpp"
#include "reader/reader_state.hpp"
#include "wnlib/wnlib.hpp"

namespace {

constexpr std::size_t kMaxBodyBytes = 64 * 1024;

std::int64_t escapes_in(std::span<const std::uint8_t> body) {
  std::int64_t n = 0;
  if (body.empty()) return 0;
  const std::uint8_t* const end = body.data() + body.size();
  for (const std::uint8_t* p = body.data();
       (p = static_cast<const std::uint8_t*>(std::memchr(p, 0x1B, static_cast<std::size_t>(end - p)))) != nullptr; ++p) {
    ++n;
  }
  return n;
}

// The window gets one row more than the body needs: a render that reaches
// that row would have lost the body's first row in the reader's window. It
// starts where the reader's does, at the date line's end.
void render_into_window(const msg_header& h, std::span<const std::uint8_t> body) {
  const auto start = static_cast<std::int64_t>(body_parts(body).text_start);
  const int rows = count_body_lines(static_cast<std::uint32_t>(body.size()), body);
  if (rows >= kMaxBodyRows) return;
  const int w = wn_createw(rows + 1, 80, 1, 7, 1, 1, 16, 80, 0, 5, nullptr, nullptr);
  if (w == NO_WINDOW || !wn_valid(w)) std::abort();
  wn_openw(w);
  int lines = 0;
  reader_state.body_pos = start;
  render_body(w, h, RENDER_WINDOW, body, lines);
  if (wn_table[w]->tiles[0]->currow > rows) std::abort();
  if (reader_state.body_pos < static_cast<std::int64_t>(body.size())) std::abort();
  wn_closew(w);
  wn_delw(w);
}

// The window after a render into a fresh one of `rows` rows.
struct Window {
  std::vector<vs_cell> cells;
  int col, row, lines;
  std::int64_t pos;
};

// Into `got`, whose cells keep their room from run to run.
void rendered(const msg_header& h, std::span<const std::uint8_t> body, int rows, ScrolledOff how, Window& got) {
  const int w = wn_createw(rows, 80, 1, 7, 1, 1, 16, 80, 0, 5, nullptr, nullptr);
  if (w == NO_WINDOW || !wn_valid(w)) std::abort();
  wn_openw(w);
  got.lines = 0;
  reader_state.body_pos = static_cast<std::int64_t>(body_parts(body).text_start);
  render_body(w, h, RENDER_WINDOW, body, got.lines, how);
  const wn_tile* t = wn_table[w]->tiles[0];
  got.cells.assign(t->cells, t->cells + static_cast<std::size_t>(rows) * 80);
  got.col = t->curcol;
  got.row = t->currow;
  got.pos = reader_state.body_pos;
  wn_closew(w);
  wn_delw(w);
}

// Into a window that keeps half the body's rows: the rows that scroll off
// are stepped over, and the window ends as writing every byte leaves it.
void render_both_ways(const msg_header& h, std::span<const std::uint8_t> body) {
  const std::size_t start = body_parts(body).text_start;
  BodyCursor end(body, start);
  end.to_end();
  // The whole walk lands where a step at a time does.
  BodyCursor stepped(body, start);
  while (!stepped.at_end()) stepped.step();
  if (stepped.index() != end.index() || stepped.row() != end.row() || stepped.col() != end.col() ||
      stepped.line_feeds() != end.line_feeds()) {
    std::abort();
  }
  const auto rows = static_cast<int>(end.row() / 2 + 1);
  static Window skipped, written;
  rendered(h, body, rows, ScrolledOff::skipped, skipped);
  rendered(h, body, rows, ScrolledOff::written, written);
  // A cell is its character and attribute, nothing else (two bytes).
  if (std::memcmp(skipped.cells.data(), written.cells.data(), skipped.cells.size() * sizeof(vs_cell)) != 0) std::abort();
  if (skipped.col != written.col || skipped.row != written.row) std::abort();
  if (skipped.lines != written.lines || skipped.pos != written.pos) std::abort();
}

void render_to_console(const msg_header& h, std::span<const std::uint8_t> body,
                       std::int64_t start) {
  const std::uint64_t escapes_before = pc::console::escapes_written();
  int lines = 0;
  reader_state.body_pos = start;
  render_body(0, h, RENDER_CONSOLE, body, lines);
  // Plain mode adds no escape of the program's own; the post's own pass on.
  const auto escapes = static_cast<std::int64_t>(pc::console::escapes_written() - escapes_before);
  if (reader_state.plain_mode && escapes > escapes_in(body)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  if (in.size() < 2 || in.size() - 2 > kMaxBodyBytes) return 0;
  const std::span<const std::uint8_t> body = in.subspan(2);
  const std::int64_t start = in[0] % (body.size() + 1);

  const fuzz::FreshReader reader;
  reader_state.plain_mode = (in[1] & 1) ? 1 : 0;
  msg_header h{};
  h.body_length = static_cast<std::uint32_t>(body.size());
  render_into_window(h, body);
  render_both_ways(h, body);
  render_to_console(h, body, start);
  return 0;
}
