// A private directory for the files of fuzz runs, made once per process and
// removed when it ends; the process works inside it.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>

namespace fuzz {

// The directory (made and entered on the first call).
const std::filesystem::path& scratch_dir();

// Removes everything inside the directory, so each run starts empty.
void empty_scratch_dir();

// Writes bytes to a file of that name in the directory; aborts when it
// cannot (the run would test nothing).
void write_scratch_file(const std::string& name, std::span<const std::uint8_t> bytes);

}  // namespace fuzz
