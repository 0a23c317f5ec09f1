// Frames of PC text cells to terminal bytes: keeps what the terminal shows
// and sends only what changed, by the shortest means the terminal has:
// erasing to the end of a line or a count of characters, repeating a
// character, the cheapest cursor move (or rewriting the cells between), an
// SGR change only where the attribute changes, and CP437 glyphs as UTF-8. A
// band of rows that moved up or down (a window scrolled) is moved by the
// terminal itself when that costs less, so that only what the move did not
// put in place is sent.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/terminal/cursor_moves.hpp"
#include "platform/terminal/looks.hpp"
#include "platform/terminal/row_painter.hpp"
#include "platform/terminal/sequences.hpp"

namespace pc {

// One frame as the terminal should show it.
struct Frame {
  int rows = 0, cols = 0;
  std::vector<std::uint16_t> cells;  // attribute << 8 | character, row by row
  int cursor_col = 0, cursor_row = 0;
  bool cursor_visible = false;

  // Where the cell at (row, col) is in cells.
  std::size_t index(int row, int col) const {
    return static_cast<std::size_t>(row) * static_cast<std::size_t>(cols) + static_cast<std::size_t>(col);
  }
};

class FrameWriter {
 public:
  struct Options {
    ColourMode colours = ColourMode::Colours16;
    std::string show_cursor = "\x1b[?25h";
    std::string hide_cursor = "\x1b[?25l";
    Sequences sequences{};
  };
  FrameWriter() : FrameWriter(Options{}) {}
  explicit FrameWriter(Options options);

  // The bytes that take the terminal from what it shows to next.
  std::string update(const Frame& next);

  // The terminal's contents are unknown (resized, handed to a child): the
  // next update clears it and sends every cell.
  void invalidate();

  // Instead of a frame: a short notice centred on a terminal of rows x cols.
  // The next update repaints in full.
  std::string notice(int rows, int cols, std::string_view text);

  using Term = TermState;

  // A scroll region may stay set between frames: these bytes, sent before
  // the terminal is left (or handed to anyone else), set the whole screen.
  static constexpr const char* kLeave = "\x1b[r";
  // What the writer knows of the terminal.
  struct State {
    std::vector<std::uint16_t> shown;  // cells as compared (see canonical()), row by row
    Term term;
  };

 private:
  std::vector<std::uint16_t> canonical(const Frame& f, bool reuse);
  std::string repaint(State& s, const std::vector<std::uint16_t>& want) const;
  std::string changes(const std::vector<std::uint16_t>& want);
  std::vector<std::optional<std::uint8_t>> blank_pens(const std::vector<std::uint16_t>& want, int top,
                                                      int bottom, int by) const;
  std::optional<std::string> scrolled(State& s, const std::vector<std::uint16_t>& want, int top, int bottom,
                                      int by, std::optional<std::uint8_t> pen) const;
  // Paints every row; false as soon as out holds more than `most` bytes.
  bool paint(State& s, std::string& out, const std::vector<std::uint16_t>& want,
             std::size_t most = std::string::npos) const;
  std::optional<std::uint8_t> erased_attr(const std::optional<Look>& pen) const;
  void show_cursor(std::string& out, const Frame& next);

  Options opt_;
  std::array<Look, 256> looks_{};
  std::array<Look, 256> pens_{};                // the looks as SGR states (hidden left out)
  std::array<std::uint8_t, 256> canon_{};       // the first attribute with the same look
  std::array<std::uint8_t, 256> glyph_mask_{};  // 0 where the glyph shows as a blank
  std::array<bool, 256> erase_ok_{};            // a blank of it is what an erase leaves
  int rows_ = 0, cols_ = 0;
  bool valid_ = false;  // state_.shown is what the terminal shows
  State state_;
  std::vector<std::uint16_t> last_cells_;    // the last frame's cells as given
  std::vector<std::uint64_t> shown_hashes_;  // of the rows of state_.shown (row_hashes), or none
  int cursor_shown_ = -1;                    // -1 unknown, 0 hidden, 1 shown
};

}  // namespace pc
