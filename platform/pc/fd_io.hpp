// Whole writes on a descriptor, past short writes and interrupts. Only
// write(2) and pwrite(2) are called, so both may run in a signal handler.
#pragma once
#include <sys/types.h>

#include <cstdint>
#include <span>
#include <string_view>

namespace pc {

// All bytes to fd; false on an error (errno set; ENOSPC when nothing more
// goes).
bool write_all(int fd, std::span<const std::uint8_t> bytes);
bool write_all(int fd, std::string_view bytes);

// The same at offset `at`, without moving the file position.
bool write_all_at(int fd, std::span<const std::uint8_t> bytes, off_t at);

}  // namespace pc
