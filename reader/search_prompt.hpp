// Search from the reader: / asks for a text, n looks for it again forward
// and N backward, over the titles, senders and bodies of every sub, once
// round the file; the message found is shown with its match highlighted.
#pragma once
#include <cstdint>
#include <span>

#include "platform/pc/file.hpp"
#include "reader/format/msg_header.hpp"

// For CMD_SEARCH, CMD_SEARCH_NEXT or CMD_SEARCH_BACK while the message with
// this body is shown (the file just past it, as the message loop leaves
// it). True when a message was found: the file is at its header, as the
// title list leaves it, the loop's sub is the one it is read in, and the
// match waits for show_search_match; a notice said first when the search
// went round the end of the file. False when the prompt was left or
// nothing was found (a notice said so); the file is where it was.
bool search_messages(pc::File& file, std::span<const std::uint8_t> body, int code);

// After the message whose header lies at header_offset was rendered into
// window w: when it is the message found, its first matching line is
// scrolled into view and the match's cells are highlighted (in the header
// box when it was the title or the sender that matched). The match is
// then forgotten.
void show_search_match(int w, const msg_header& h, std::span<const std::uint8_t> body,
                       std::int64_t header_offset);
