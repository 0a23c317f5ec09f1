// How PC attributes show on a terminal: the look of each attribute (16
// colours, 8 colours with bold for the bright foregrounds, or monochrome
// renditions) and the shortest SGR sequence from one look to another.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

namespace pc {

enum class ColourMode { Colours16, Colours8, Mono };

// How one attribute shows: the SGR state of the terminal, and whether the
// glyph shows at all.
struct Look {
  int fg = 0, bg = 0;  // SGR colour parameters, 0 for the terminal's default
  bool bold = false, blink = false, reverse = false, underline = false;
  bool hidden = false;  // glyph drawn as a blank (foreground = background)
  bool operator==(const Look&) const = default;

  // The SGR state alone (hidden is a matter of the glyph).
  Look pen() const {
    Look p = *this;
    p.hidden = false;
    return p;
  }
};

// Colours: the PC colours as ANSI ones. Monochrome: a background other than
// black is reverse video, a bright foreground bold, the dark hues (blue, red,
// magenta) underlined, blink stays blink, and a foreground on its own
// background stays hidden.
Look look_of(std::uint8_t attr, ColourMode mode);

// A blank cell of this look shows as what erasing with the look as the pen
// leaves: no rendition that an erase drops and a blank shows (blink,
// reverse, underline; bold shows nothing on a blank).
bool erase_keeps(const Look& look);

// The SGR bytes that take the terminal's pen from `from` (nullopt when
// unknown) to `to`: "" when they are equal, else the shorter of turning
// renditions off one by one (when the terminal has SGR 22, 24, 25, 27, 39
// and 49: `single_offs`) and a reset followed by what `to` needs.
std::string sgr(const std::optional<Look>& from, const Look& to, bool single_offs);

}  // namespace pc
