// Whole writes on a descriptor, past short writes and interrupts.
#pragma once
#include <cstdint>
#include <span>

namespace pc {

// All bytes to fd; false on an error (errno set) or when nothing more goes.
bool write_all(int fd, std::span<const std::uint8_t> bytes);

}  // namespace pc
