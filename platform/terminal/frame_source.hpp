// The frame the terminal should show, taken from the PC: the displayed page
// of video memory, the mouse pointer drawn into its cell, and the hardware
// cursor.
#pragma once
#include "platform/terminal/frame_writer.hpp"

namespace pc {

Frame frame_from_video();

}  // namespace pc
