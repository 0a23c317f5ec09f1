// The video adapter: text-mode memory, the BIOS data bytes, the adapter
// ports and the video BIOS services (interrupt 10h) that the program uses.
#pragma once
#include <cstdint>
#include <span>
#include <utility>
#include <vector>

namespace pc::video {

constexpr std::uint16_t kColourSegment = 0xB800;
constexpr std::uint16_t kMonoSegment = 0xB000;
constexpr std::size_t kSegmentBytes = 0x10000;  // 64 KiB window per segment

// BIOS data area offsets (segment 0040h).
constexpr std::uint16_t kBdaKeyboardFlags = 0x17;
constexpr std::uint16_t kBdaVideoMode = 0x49;
constexpr std::uint16_t kBdaEgaInfo = 0x87;

// Power-on state: mode 3 (or 7 when mono), 80 x 25, page 0, blank screen in
// attribute 0x07, cursor at (0, 0) with the adapter's default shape.
void reset(bool mono = false);

// Video memory as seen at a segment (B800h or B000h); other segments give an
// empty span.
std::span<std::uint8_t> segment(std::uint16_t seg);
// n bytes of it from byte off (cut at the segment's end), for a caller that
// writes no other byte of the segment through what it keeps.
std::span<std::uint8_t> segment_part(std::uint16_t seg, std::size_t off, std::size_t n);

// Geometry of the current text mode.
int rows();
int cols();
// Rows of the 80-column modes (EGA 43-line text); takes effect at once.
void set_rows(int rows);

// The cells shown on the display: the active page of the current mode,
// rows() * cols() cells of (character, attribute).
std::span<std::uint8_t> displayed();
std::uint8_t active_page();

// Bytes of the BIOS data area at 0040:offset.
std::uint8_t& bda(std::uint16_t offset);

// Adapter ports. Writes are logged so that their order can be checked.
void port_out(std::uint16_t port, std::uint8_t value);
std::uint8_t port_in(std::uint16_t port);  // 3DAh: bit 3 = vertical retrace
const std::vector<std::pair<std::uint16_t, std::uint8_t>>& port_log();
void clear_port_log();
int retrace_waits();  // 3DAh reads that found the retrace bit set

// Video BIOS services (interrupt 10h).
void set_mode(std::uint8_t mode);                                   // AH=00h
void set_cursor_shape(std::uint8_t start, std::uint8_t end);        // AH=01h
void set_cursor_pos(std::uint8_t page, std::uint8_t row, std::uint8_t col);  // AH=02h
struct CursorInfo {
  std::uint8_t col, row, start, end;
};
CursorInfo get_cursor(std::uint8_t page);                           // AH=03h
void set_active_page(std::uint8_t page);                            // AH=05h
// Scroll a rectangle up (AH=06h) or down (AH=07h); lines 0 blanks it.
void scroll_up(std::uint8_t lines, std::uint8_t attr, std::uint8_t top, std::uint8_t left,
               std::uint8_t bottom, std::uint8_t right);
void scroll_down(std::uint8_t lines, std::uint8_t attr, std::uint8_t top, std::uint8_t left,
                 std::uint8_t bottom, std::uint8_t right);
std::uint16_t read_char_attr(std::uint8_t page);                    // AH=08h: attr << 8 | char
void write_char_attr(std::uint8_t page, std::uint8_t ch, std::uint8_t attr,
                     std::uint16_t count);                          // AH=09h
// Runs of cells along a row, in (character, attribute) pairs, as the same
// services cell by cell leave them: for each cell in turn set_cursor_pos(page,
// row, col + i) (the column byte wraps at 256), then write_char_attr(page,
// char, attr, 1) or read_char_attr(page); read cells off the screen are 0, 0.
void write_cells(std::uint8_t page, std::uint8_t row, std::uint8_t col,
                 std::span<const std::uint8_t> cells);
void read_cells(std::uint8_t page, std::uint8_t row, std::uint8_t col, std::span<std::uint8_t> cells);
struct ModeInfo {
  std::uint8_t mode, cols, page;
};
ModeInfo get_mode();                                                // AH=0Fh

// Hardware cursor of the active page, for the presenter.
struct HardwareCursor {
  int col, row;
  bool visible;  // shape start line without bit 5, and on the screen
};
HardwareCursor hardware_cursor();

}  // namespace pc::video
