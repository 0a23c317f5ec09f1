#include "platform/pc/machine.hpp"

#include "platform/pc/console.hpp"
#include "platform/pc/keyboard.hpp"
#include "platform/pc/mouse.hpp"
#include "platform/pc/video.hpp"
#include "platform/pc/wait.hpp"

namespace pc {

void power_on(bool mono) {
  video::reset(mono);
  console::reset();
  keyboard::reset();
  mouse::reset_model();
  wait::reset();
}

}  // namespace pc
