// Pick lists: a marker moved over the lines of a list window; the sub list
// and the title list of the message file.
#pragma once
#include <cstdint>
#include <span>

#include "platform/pc/file.hpp"

// The chosen entry from 0, or -1 when the user leaves with ESC, Q or q.
int pick_list(int window, int entries);
// The same with the marker first on entry `start`, and any of `keys` also
// choosing the marked entry; `ended_by` is the key that ended the list.
int pick_list(int window, int entries, int start, std::span<const std::uint16_t> keys,
              std::uint16_t& ended_by);

// CMD_NEXT (2) with the file at the chosen sub's first header (and sub_start
// set), or -1 when the list is left.
int pick_sub(pc::File& file);

// CMD_NEXT (2) with the file at the chosen message's header, or -1.
int pick_title(pc::File& file);
