// The texts of the notices after an extraction: why a packet cannot be read,
// and which of its entries were left out (each "name (why)", as the
// extraction reports them).
#pragma once
#include <cstddef>
#include <string>
#include <vector>

// The columns of a notice's text inside its box (a blank each side).
constexpr std::size_t kNoticeColumns = 76;

// A reason cut to width; a long entry name is shortened in its middle so
// that the "(why)" at the end still shows.
std::string fitted(const std::string& reason, std::size_t width);

// The notice's lines for refused entries: none for none; for one, a single
// line "PACKET ENTRY SKIPPED: name (why)"; for several, the lead line
// "PACKET ENTRIES SKIPPED (n):" and at most two lines of the names, those
// refused for the same reason together before it ("a, b (why); c (other)"),
// the names that do not fit counted at the end ("and 3 more").
std::vector<std::string> skipped_lines(const std::vector<std::string>& refused);
