/*
 * Resets screen, console, keyboard, mouse model and wait state in one call; mono reaches only the
 * video reset.
 */
#include "platform/machine.hpp"

#include "platform/console.hpp"
#include "platform/keyboard.hpp"
#include "platform/mouse.hpp"
#include "platform/video.hpp"
#include "platform/wait.hpp"

namespace pc {

void power_on(bool mono) {
  video::reset(mono);
  console::reset();
  keyboard::reset();
  mouse::reset_model();
  wait::reset();
}

}  // namespace pc
