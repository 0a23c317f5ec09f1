// Key scripts from fuzz input: each byte picks one step from a fixed table,
// so every byte the fuzzer changes is a different key the program knows.
#pragma once
#include <cstdint>
#include <span>

#include "platform/pc/headless.hpp"

namespace fuzz {

// The reader's keys: the message loop, the reader screen, the lists, the
// reply title field, notices, plus a few keys nothing handles and a click.
void script_reader_keys(pc::HeadlessPresenter& script, std::span<const std::uint8_t> bytes);

// Typed keys: bytes below 0x80 as the ASCII key they are (Ctrl+letter,
// Enter, Esc, Backspace included), the upper half as extended keys
// (arrows, function keys), Alt keys and a click.
void script_typed_keys(pc::HeadlessPresenter& script, std::span<const std::uint8_t> bytes);

}  // namespace fuzz
