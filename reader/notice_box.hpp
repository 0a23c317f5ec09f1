// A notice: lines centred in a red box over rows 10 to 14, shown until a key
// is pressed, then cleared.
#pragma once
#include <span>
#include <string>

// One line goes on row 12; two or three from row 11 (at most three).
void notice_box(std::span<const std::string> lines);
void notice_box(const std::string& line);
