// A notice: one line in a red box across the middle of the screen, shown
// until a key is pressed.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// Columns inside the notice box.
constexpr std::size_t kNoticeWidth = 78;

// Shows text centred on row 12 of a box over rows 10 to 14, a blank on each
// side, cut to the box; waits for a key and clears the box.
void notice(std::string_view text);

// text, or when it is longer than width its start and end around "...".
std::string fit_middle(std::string_view text, std::size_t width);

// lead, name and tail, the name shortened in its middle so that the whole
// fits the notice box.
std::string notice_naming(std::string_view lead, std::string_view name, std::string_view tail);
