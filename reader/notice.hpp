// A notice: a line (or up to three) in a red box across the middle of the
// screen, shown until a key is pressed.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "reader/format/fit_middle.hpp"

// Columns inside the notice box.
constexpr std::size_t kNoticeWidth = 78;

// Shows text centred on row 12 of a box over rows 10 to 14, a blank on each
// side, cut to the box; waits for a key and clears the box.
void notice(std::string_view text);
// Lines centred in the same box, each cut to it: one on row 12 as above,
// two or three from row 11 (a fourth and more are left out).
void notice(std::span<const std::string> lines);

// lead, name and tail, the name shortened in its middle so that the whole
// fits the notice box.
std::string notice_naming(std::string_view lead, std::string_view name, std::string_view tail);
