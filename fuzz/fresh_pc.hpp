// Every fuzz run starts on a fresh PC: video memory, console, keyboard,
// mouse and waiting reset, the headless presenter installed with an empty
// script, exits turned into pc::ProgramExit, and the files of earlier runs
// gone from the scratch directory. When the run ends the PC is switched off
// again, so that nothing the run allocated outlives it: libFuzzer takes a
// run that leaves more allocations than it freed for a possible leak and
// runs it a second time to see.
#pragma once
#include <cstdint>
#include <optional>

#include "platform/pc/headless.hpp"

namespace fuzz {

// How a run finds the scratch directory: emptied, or as the last run left
// it, for a target that checks at the end of every run that it holds only
// the names the target keeps (so that emptying it would remove nothing).
enum class ScratchStart { emptied, as_left_checked };

// The PC alone (console, decoder and extraction targets), with a colour
// or a monochrome adapter.
class [[nodiscard]] FreshPc {
 public:
  explicit FreshPc(bool mono = false, ScratchStart scratch = ScratchStart::emptied);
  ~FreshPc();
  FreshPc(const FreshPc&) = delete;
  FreshPc& operator=(const FreshPc&) = delete;

  pc::HeadlessPresenter& script() { return *presenter_; }

 private:
  std::optional<pc::HeadlessPresenter> presenter_;
};

// The PC with the window library set up as the reader sets it up (and its
// error prompt off: it would wait for a line the script does not give).
// The library may update the screen by another of its methods (1 video
// memory, 2 BIOS, 3 ANSI sequences) and start on a monochrome adapter.
class [[nodiscard]] FreshReader : public FreshPc {
 public:
  explicit FreshReader(std::uint8_t method = 1, bool mono = false);
  ~FreshReader();
  FreshReader(const FreshReader&) = delete;
  FreshReader& operator=(const FreshReader&) = delete;
};

}  // namespace fuzz
