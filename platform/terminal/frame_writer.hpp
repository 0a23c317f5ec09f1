// Frames of PC text cells to terminal bytes: keeps what the terminal shows
// and writes only the cells that changed, with cursor moves, attribute
// changes only where the attribute changes, and CP437 glyphs as UTF-8. A
// band of rows that moved up or down (a window scrolled) is moved by the
// terminal itself, so only the rows that came into view are sent.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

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

// How PC colours reach the terminal: 16 colours (SGR 30-37, 90-97, 40-47),
// 8 colours with bold for the bright foregrounds, or monochrome (reverse,
// bold, underline).
enum class ColourMode { Colours16, Colours8, Mono };

// How one attribute shows: SGR state the writer tracks.
struct Look {
  int fg = 0, bg = 0;  // SGR colour parameters, 0 for the terminal's default
  bool bold = false, blink = false, reverse = false, underline = false;
  bool hidden = false;  // glyph drawn as a blank (mono: foreground = background)
  bool operator==(const Look&) const = default;
};
Look look_of(std::uint8_t attr, ColourMode mode);

class FrameWriter {
 public:
  struct Options {
    ColourMode colours = ColourMode::Colours16;
    std::string show_cursor = "\x1b[?25h";
    std::string hide_cursor = "\x1b[?25l";
  };
  FrameWriter() = default;
  explicit FrameWriter(Options options) : opt_(std::move(options)) {}

  // The bytes that take the terminal from what it shows to next.
  std::string update(const Frame& next);

  // The terminal's contents are unknown (resized, handed to a child): the
  // next update clears it and sends every cell.
  void invalidate();

  // Instead of a frame: a short notice centred on a terminal of rows x cols.
  // The next update repaints in full.
  std::string notice(int rows, int cols, std::string_view text);

 private:
  void move_to(std::string& out, int row, int col);
  void set_look(std::string& out, const Look& look);
  void scroll_rows(std::string& out, const Frame& next);

  Options opt_;
  Frame shown_;
  bool valid_ = false;      // shown_ is what the terminal shows
  bool look_known_ = false;
  Look look_;               // the terminal's current SGR state, when known
  int row_ = -1, col_ = -1;  // the terminal's cursor, -1 when unknown
  int cursor_shown_ = -1;    // -1 unknown, 0 hidden, 1 shown
};

}  // namespace pc
