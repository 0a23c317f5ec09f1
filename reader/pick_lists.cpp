// The shared chooser and the two lists of the reader.
#include "reader/pick_lists.hpp"

#include <algorithm>
#include <optional>
#include <string>

#include "platform/pc/keyboard.hpp"
#include "reader/commands.hpp"
#include "reader/format/header_walk.hpp"
#include "reader/format/sub_table.hpp"
#include "reader/mouse_helpers.hpp"
#include "reader/reader_state.hpp"
#include "wnlib/wnlib.hpp"

namespace kb = pc::keyboard;

namespace {

const char kListName[] = " ESC or Q to Exit ";

void mark(int w, int row, bool on) {
  if (row < 1) return;  // an empty list has no row to mark
  vs_locatecur(w, 0, 1, row);
  if (on) {
    vs_printf(w, 0, 12, 0, "*");
  } else {
    vs_printf(w, 0, 15, 0, " ");
  }
}

int open_list(int entries) {
  const int w = wn_createw(std::max(entries, 10), 80, 2, 10, 1, 1, 10, 76, 0, 5, nullptr, kListName);
  show_mouse(kHidePointer);
  wn_openw(w);
  show_mouse(kShowPointer);
  return w;
}

int run_list(int w, int entries) {
  set_mouse_range(kListsRange);
  const int choice = pick_list(w, entries);
  show_mouse(kHidePointer);
  wn_closew(w);
  wn_delw(w);
  show_mouse(kShowPointer);
  return choice;
}

// A virtual screen has at most this many rows; a longer sub list comes in
// pages of one row fewer, each ending in a line that shows the next page.
constexpr std::size_t kMaxListRows = 65535;
constexpr std::size_t kPageSubs = kMaxListRows - 1;

// The line that ends a page whose subs end before sub `next` (from 0).
std::string next_page_line(std::size_t next, std::size_t subs) {
  const std::size_t first = next < subs ? next : 0;
  const std::size_t last = std::min(first + kPageSubs, subs);
  return " -- Enter: subs " + std::to_string(first + 1) + " to " + std::to_string(last) + " --";
}

// Writes the subs of one page, and on a paged list the line that ends it;
// the page's rows.
int fill_page(int w, std::span<const SubEntry> page, std::size_t next, std::size_t subs, bool paged) {
  const int rows = static_cast<int>(page.size() + (paged ? 1 : 0));
  for (std::size_t k = 0; k < page.size(); ++k) {
    vs_printf(w, 0, 15, 0, static_cast<int>(k) + 1 < rows ? " %s\n" : " %s", page[k].name.c_str());
  }
  if (paged) vs_printf(w, 0, 15, 0, "%s", next_page_line(next, subs).c_str());
  return rows;
}

// The loop's table, or one read now for a file the loop does not read.
const SubTable& sub_table(pc::File& file, std::optional<SubTable>& own) {
  if (reader_state.sub_table) return reader_state.sub_table->get();
  return own.emplace(SubTable::read(file));
}

// What moves the list: a key, or notches of the mouse wheel (key 0).
struct ListInput {
  std::uint16_t key = 0;
  int notches = 0;
};

ListInput next_input() {
  for (;;) {
    if (pc::keyboard::peek()) return {kb_getkey(), 0};
    if (const int n = mouse_wheel()) return {0, n};
  }
}

}  // namespace

int pick_list(int w, int entries) {
  std::uint16_t ended_by = 0;
  return pick_list(w, entries, 0, {}, ended_by);
}

int pick_list(int w, int entries, int start, std::span<const std::uint16_t> keys,
              std::uint16_t& ended_by) {
  cursor_off();
  int row = std::clamp(start + 1, 1, std::max(entries, 1)), view_col = 1;
  if (row > 1) wn_locatevs(w, 0, view_col, row);
  mark(w, row, true);
  for (;;) {
    const auto [key, notches] = next_input();
    ended_by = key;
    mark(w, row, false);
    row += notches;  // a notch of the wheel moves the marker a row
    const bool chooses = key != 0 && std::find(keys.begin(), keys.end(), key) != keys.end();
    switch (chooses ? kb::kEnter : key) {
      case kb::kEnter:
        cursor_on();
        set_mouse_range(kWholeScreenRange);
        return row - 1;
      case kb::kHome: row = 1; break;
      case kb::kEnd: row = entries; break;
      case kb::kUp: --row; break;
      case kb::kDown: ++row; break;
      case kb::kPgUp: row = (entries > 9 && row > 9) ? row - 10 : 1; break;
      case kb::kPgDn: row = (entries > 9 && entries - row > 9) ? row + 10 : entries; break;
      case kb::kLeft: --view_col; break;
      case kb::kRight: ++view_col; break;
      default: break;
    }
    if (row < 1) row = 1;
    if (row > entries) row = entries;
    wn_locatevs(w, 0, view_col, row);
    mark(w, row, true);
    wn_updatescroll(w, 0);
    if (key == kb::kLowerQ || key == kb::kUpperQ || key == kb::kEsc) {
      set_mouse_range(kWholeScreenRange);
      cursor_on();
      return -1;
    }
  }
}

int pick_sub(pc::File& file) {
  std::optional<SubTable> own;
  const std::span<const SubEntry> subs = sub_table(file, own).subs();
  const bool paged = subs.size() > kMaxListRows;
  for (std::size_t first = 0;;) {
    const std::size_t count = paged ? std::min(kPageSubs, subs.size() - first) : subs.size();
    const int w = open_list(static_cast<int>(count + (paged ? 1 : 0)));
    const int rows = fill_page(w, subs.subspan(first, count), first + count, subs.size(), paged);
    const int choice = run_list(w, rows);
    if (choice == -1) return -1;
    const auto chosen = static_cast<std::size_t>(choice);
    if (chosen == count) {
      first = first + count < subs.size() ? first + count : 0;
      continue;
    }
    reader_state.sub_start = subs[first + chosen].offset;
    file.seek(reader_state.sub_start);
    return CMD_NEXT;
  }
}

int pick_title(pc::File& file) {
  const std::int64_t sub_start = reader_state.sub_start;
  msg_header first{}, h{};
  file.seek(sub_start);
  read_header(file, first);
  const int n = static_cast<std::uint16_t>(first.msg_count - first.msg_number + 1);

  const int w = open_list(n);
  HeaderWalk fill(file, sub_start);
  for (int k = 1; fill.next(h); ++k) {
    vs_printf(w, 0, 15, 0, k < n ? " %3d/%3d: %s\n" : " %3d/%3d: %s", h.msg_number, h.msg_count,
              h.title);
    if (h.msg_number == h.msg_count) break;
  }

  const int choice = run_list(w, n);
  if (choice == -1) return -1;

  HeaderWalk walk(file, sub_start);
  std::int64_t at = sub_start;
  for (int count = -1;;) {
    at = walk.position();
    if (!walk.next(h)) break;
    if (++count == choice) break;
  }
  file.seek(at);
  return CMD_NEXT;
}
