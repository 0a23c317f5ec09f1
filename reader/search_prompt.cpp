// The reader's search: the prompt, the walk round the file either way, and
// the match shown on the message found.
#include "reader/search_prompt.hpp"

#include <algorithm>
#include <array>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/video.hpp"
#include "reader/commands.hpp"
#include "reader/format/body_cursor.hpp"
#include "reader/format/header_walk.hpp"
#include "reader/format/search.hpp"
#include "reader/input_line.hpp"
#include "reader/mouse_helpers.hpp"
#include "reader/reader_state.hpp"
#include "reader/screen_save.hpp"
#include "screen/screen.hpp"
#include "wnlib/wnlib.hpp"

namespace {

constexpr int kFieldRow = 12;
constexpr int kFieldWidth = 76;
constexpr int kEsc = 27;
// Bytes of a sub name the message loop keeps.
constexpr std::size_t kSubNameKept = kTextBuffer - 1;
// Header box rows of the title and the sender, and where their text begins.
constexpr int kTitleRow = 2, kSenderRow = 3, kSenderColumn = 9;

std::span<const std::uint8_t> bytes_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

void notice(const std::string& text) {
  std::string shown = " " + text.substr(0, 74) + " ";
  std::replace(shown.begin(), shown.end(), '\0', ' ');
  screen_panel(0, 10, 79, 14, "", "", 0x04, 0x04, 0x04);
  screen_centre(shown.c_str(), 12, 0x1F);
  cursor_to(1, 25);
  kb_getkey();
}

// The text typed, Enter's CR left out; nothing when the box was left.
std::optional<std::string> ask_text() {
  screen_panel(0, 10, 79, 14, " SEARCH TITLES, NAMES AND MESSAGES FOR ", "  ESC Key To ABORT Search ",
               0x04, 0x04, 0x04);
  cursor_to(1, kFieldRow);
  show_mouse(kShowPointer);
  std::array<char, kFieldWidth + 1> field{};
  int last_key = 0;
  const int stored = input_line_from({}, kFieldWidth, field, kFieldRow, last_key);
  show_mouse(kHidePointer);
  if (last_key == kEsc) return std::nullopt;
  std::string text(field.data(), static_cast<std::size_t>(stored));
  if (!text.empty() && text.back() == '\r') text.pop_back();
  return text;
}

// Headers from `from` up to `to` and the loop's sub before each of them.
struct Headers {
  std::vector<std::int64_t> at;
  std::vector<SubPlace> before;
};

Headers walk_headers(pc::File& file, std::int64_t from, std::int64_t to, SubPlace place) {
  Headers out;
  msg_header h{};
  HeaderWalk walk(file, from);
  for (std::int64_t at = walk.position(); at < to && walk.next(h); at = walk.position()) {
    out.at.push_back(at);
    out.before.push_back(place);
    if (std::strncmp(h.sub_name, place.name.c_str(), place.name.size()) != 0) {
      place = {at, std::string(h.sub_name, strnlen(h.sub_name, kSubNameKept))};
    }
  }
  return out;
}

// The last hit among the headers [lo, hi) of hs (bound: `to` past the last).
std::optional<SearchHit> last_hit_in(pc::File& file, std::span<const std::uint8_t> needle,
                                     const Headers& hs, std::size_t lo, std::size_t hi,
                                     std::int64_t to) {
  const std::int64_t bound = hi < hs.at.size() ? hs.at[hi] : to;
  std::optional<SearchHit> last;
  for (std::size_t k = lo; k < hi;) {
    const auto hit = find_next(file, hs.at[k], bound, needle, hs.before[k]);
    if (!hit) break;
    last = hit;
    k = static_cast<std::size_t>(std::upper_bound(hs.at.begin(), hs.at.end(), hit->header) -
                                 hs.at.begin());
  }
  return last;
}

// The last hit among the headers in [from, to): windows of messages looked
// at from the end, each twice the one before.
std::optional<SearchHit> last_hit(pc::File& file, std::span<const std::uint8_t> needle,
                                  std::int64_t from, std::int64_t to, const SubPlace& sub) {
  const Headers hs = walk_headers(file, from, to, sub);
  for (std::size_t width = 64, hi = hs.at.size(); hi > 0; width *= 2) {
    const std::size_t lo = hi > width ? hi - width : 0;
    if (auto hit = last_hit_in(file, needle, hs, lo, hi, to)) return hit;
    hi = lo;
  }
  return std::nullopt;
}

struct Found {
  std::optional<SearchHit> hit;
  bool wrapped = false;
};

// From the message after the current one to the end, then from the first
// message up to the current one; or backward from the one before it.
Found look(pc::File& file, std::span<const std::uint8_t> needle, bool back, std::int64_t current,
           std::int64_t after) {
  const SubPlace here{reader_state.sub_start, reader_state.current_sub};
  if (back) {
    if (auto hit = last_hit(file, needle, 0, current, SubPlace{})) return {hit, false};
    return {last_hit(file, needle, current, kToEndOfFile, here), true};
  }
  if (auto hit = find_next(file, after, kToEndOfFile, needle, here)) return {hit, false};
  return {find_next(file, 0, current + 1, needle), true};
}

// A cell's attribute with its colours swapped (no blink, no bright
// background); black on grey where that would hide it.
std::uint8_t highlighted(std::uint8_t attr) {
  const auto swapped = static_cast<std::uint8_t>((attr & 0x07) << 4 | ((attr >> 4) & 0x07));
  return (swapped >> 4) == (swapped & 0x0F) ? std::uint8_t{0x70} : swapped;
}

void highlight_window_cell(int w, int col, long row) {
  const wn_tile* t = wn_table[w]->tiles[0];
  if (col < 1 || col > t->vscols || row < 1 || row > t->vsrows) return;
  const vs_cell c = t->cells[wn_cellindex(col, static_cast<int>(row), t->vscols)];
  const std::uint8_t a = highlighted(c.attr);
  vs_putc(w, 0, col, static_cast<int>(row), a & 0x0F, a >> 4, c.ch);
}

void highlight_screen_cell(int col, int row) {
  if (col < 1 || col > 78) return;  // inside the box
  const std::span<std::uint8_t> cells = pc::video::displayed();
  const std::size_t at = static_cast<std::size_t>(row * 80 + col) * 2 + 1;
  if (at < cells.size()) cells[at] = highlighted(cells[at]);
}

// The body's match in the window: its first row at the top of the view,
// its cells highlighted.
void show_in_window(int w, std::span<const std::uint8_t> body, std::size_t begin, std::size_t end) {
  BodyCursor cursor(body, body_parts(body).text_start);
  while (!cursor.at_end() && cursor.index() < begin) cursor.step();
  const long first_row = cursor.row();
  int last_col = 1;
  while (!cursor.at_end() && cursor.index() < end) {
    const BodyByte kind = body_byte(body, cursor.index());
    long row = cursor.row();
    int col = cursor.col();
    cursor.step();
    if (kind != BodyByte::glyph && kind != BodyByte::tab) continue;
    // The cells the byte drew: one for a glyph, a tab's up to its stop.
    do {
      highlight_window_cell(w, col, row);
      last_col = std::max(last_col, col);
      if (++col > kWindowColumns) {
        col = 1;
        ++row;
      }
    } while (kind == BodyByte::tab && (row != cursor.row() || col != cursor.col()));
  }
  wn_locatevs(w, 0, std::max(1, last_col - 77), static_cast<int>(std::min<long>(first_row, 65535)));
  wn_updatescroll(w, 0);
}

// The columns of the title's bytes [begin, end) in the header box, as
// show_message_header prints it: a colour code and its digit take none.
void show_in_title(const msg_header& h, std::size_t begin, std::size_t end) {
  const std::string prefix = h.msg_count > 0 ? std::to_string(h.msg_number) + "/" +
                                                   std::to_string(h.msg_count) + ": "
                                             : "Title: ";
  int col = 2 + static_cast<int>(prefix.size());
  const std::size_t size = sizeof h.title;
  for (std::size_t i = 0; i < size && h.title[i] != '\0'; ++i, ++col) {
    if (h.title[i] == 3) {
      i += 2;
      if (i >= size || h.title[i] == '\0') break;
    }
    if (i >= begin && i < end) highlight_screen_cell(col, kTitleRow);
  }
}

// The same for the sender's line, the body's first.
void show_in_sender(std::span<const std::uint8_t> body, std::size_t begin, std::size_t end) {
  const std::size_t line_end = body_parts(body).sender_end;
  int col = kSenderColumn;
  for (std::size_t pos = 0; pos < line_end; ++pos) {
    if (body[pos] == 3) pos += 2;  // the byte after the digit is printed as it is
    if (pos >= body.size()) break;
    if (pos >= begin && pos < end) highlight_screen_cell(col, kSenderRow);
    ++col;
  }
}

}  // namespace

bool search_messages(pc::File& file, std::span<const std::uint8_t> body, int code) {
  const std::int64_t after = file.tell();
  const std::int64_t current = after - kHeaderBytes - static_cast<std::int64_t>(body.size());
  show_mouse(kHidePointer);
  save_screen();
  std::string& text = reader_state.search_text;
  bool asked = true;
  if (code == CMD_SEARCH || text.empty()) {
    const std::optional<std::string> typed = ask_text();
    restore_screen();
    if (typed && !typed->empty()) text = *typed;
    asked = typed && !typed->empty();
  }
  bool found = false;
  if (asked) {
    const Found f = look(file, bytes_of(text), code == CMD_SEARCH_BACK, current, after);
    if (!f.hit) {
      notice("NOT FOUND: " + text);
    } else {
      if (f.wrapped) {
        notice(code == CMD_SEARCH_BACK ? "SEARCH WENT ON FROM THE LAST MESSAGE"
                                       : "SEARCH WENT ON FROM THE FIRST MESSAGE");
      }
      reader_state.search_hit = f.hit;
      std::strncpy(reader_state.current_sub, f.hit->sub.name.c_str(), kSubNameKept);
      reader_state.current_sub[kSubNameKept] = '\0';
      reader_state.sub_start = f.hit->sub.start;
      found = true;
    }
  }
  file.seek(found ? reader_state.search_hit->header : after);
  restore_screen();
  show_mouse(kShowPointer);
  cursor_to(1, 25);
  return found;
}

void show_search_match(int w, const msg_header& h, std::span<const std::uint8_t> body,
                       std::int64_t header_offset) {
  std::optional<SearchHit>& pending = reader_state.search_hit;
  if (!pending) return;
  const SearchHit hit = *pending;
  pending.reset();
  if (hit.header != header_offset) return;
  switch (hit.field) {
    case SearchField::body: show_in_window(w, body, hit.begin, hit.end); break;
    case SearchField::title: show_in_title(h, hit.begin, hit.end); break;
    case SearchField::sender: show_in_sender(body, hit.begin, hit.end); break;
  }
}
