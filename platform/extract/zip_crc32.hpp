// The CRC-32 that ZIP data are checked against: folded with carry-less
// multiplication where the processor has it (several times zlib's speed on
// a large message file), else zlib's.
#pragma once
#include <cstdint>
#include <span>

namespace pc::extract {

// crc carried on over bytes; 0 to start.
std::uint32_t zip_crc32(std::uint32_t crc, std::span<const char> bytes);

}  // namespace pc::extract
