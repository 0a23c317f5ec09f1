// The whole PC stand-in at once.
#pragma once

namespace pc {

// Power-on state: video memory and the adapter (colour, or monochrome),
// the console driver, an empty keyboard queue, the mouse driver model and
// the idle-poll count.
void power_on(bool mono = false);

}  // namespace pc
