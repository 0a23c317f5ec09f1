// The loop's moves through the message file that skip messages: back one
// message within the sub, and past the rest of the sub.
#pragma once
#include "platform/pc/file.hpp"
#include "reader/format/msg_header.hpp"

// Positions the file at the header of the message before `current`, or at
// the sub's first message (reader_state.sub_start).
void back_one_message(pc::File& file, const msg_header& current);

// Positions the file after the last message of the sub of h, the message
// whose body ends at the file's position.
void skip_rest_of_sub(pc::File& file, msg_header h);
