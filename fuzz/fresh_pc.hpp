// Every fuzz run starts on a fresh PC: video memory, console, keyboard,
// mouse and waiting reset, the headless presenter installed with an empty
// script, exits turned into pc::ProgramExit, and the files of earlier runs
// gone from the scratch directory.
#pragma once
#include <cstdint>

#include "platform/pc/headless.hpp"

namespace fuzz {

// The PC alone (console, decoder and extraction targets), with a colour
// or a monochrome adapter.
pc::HeadlessPresenter& fresh_pc(bool mono = false);

// The PC with the window library set up as the reader sets it up (and its
// error prompt off: it would wait for a line the script does not give).
// The library may update the screen by another of its methods (1 video
// memory, 2 BIOS, 3 ANSI sequences) and start on a monochrome adapter.
pc::HeadlessPresenter& fresh_reader(std::uint8_t method = 1, bool mono = false);

}  // namespace fuzz
