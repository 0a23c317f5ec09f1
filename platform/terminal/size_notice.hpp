// The notice a terminal too small for the screen shows instead: the size
// needed and the size it has, in lines that fit it.
#pragma once
#include <string>
#include <vector>

namespace pc {

struct TextSize {
  int cols, rows;
};

// "Please make the terminal at least 80 x 24. It is 20 x 10." wrapped at
// words to `have.cols` columns (a size is never split; what is still too
// wide is cut) and to at most `have.rows` lines.
std::vector<std::string> size_notice_lines(TextSize need, TextSize have);

}  // namespace pc
