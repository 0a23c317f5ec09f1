// A long step between two waits (extracting a packet, rendering a body):
// what it has painted is shown, and Esc or Ctrl-C typed meanwhile stops it.
#pragma once

// Shows what was painted once a frame is due (pc::wait::progress) and takes
// the input that is there, without waiting. True when Esc or Ctrl-C came: every key typed during the step is
// dropped then. Otherwise the keys stay queued, in order, for after it.
bool long_step_stopped();
