// The same messages as a QWK packet: CONTROL.DAT (the board and its
// conferences), MESSAGES.DAT (a 128-byte copyright block, then per message
// a 128-byte header and its text in 128-byte blocks, lines ended by 0xE3)
// and one NNN.NDX per conference (5-byte records: the header's block
// number as a Microsoft binary single, then the conference number).
// Each sub becomes a conference, numbered 1.. in order of first appearance.
#pragma once
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "tools/packet/packet_builder.hpp"

namespace qwk {

struct Board {
  std::string name = "Kelp BBS";
  std::string id = "KELP";  // the packet's base name, upper case
  std::string sysop = "THE SYSOP";
  std::string user = "BENCH USER";
};

// A whole number as a Microsoft binary single (exponent byte last).
std::uint32_t msbin(std::uint32_t value);

// The members of the packet (name, bytes), ready for packet::write_zip.
std::vector<std::pair<std::string, std::string>> members(const std::vector<packet::Message>& messages,
                                                         const Board& board = {});

}  // namespace qwk
