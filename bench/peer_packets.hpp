// The messages that both readers get in the side-by-side benchmark: 20
// subs of equal size, bodies of about 500 bytes, titles and senders short
// enough for QWK's 25-byte fields and sub names for its 12-byte conference
// names; the first message of the first sub has a long text.
#pragma once
#include <filesystem>
#include <vector>

#include "tools/packet/packet_builder.hpp"

namespace bench {

inline constexpr int kPeerSubs = 20;
inline constexpr int kLongLines = 420;

std::vector<packet::Message> peer_messages(int total, int subs = kPeerSubs);

// Our packet (tidepost.msg zipped) and the QWK one, from the same messages.
bool write_our_packet(const std::filesystem::path& path, const std::vector<packet::Message>& messages);
bool write_qwk_packet(const std::filesystem::path& path, const std::vector<packet::Message>& messages);

}  // namespace bench
