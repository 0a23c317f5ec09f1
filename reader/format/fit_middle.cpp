// Fitting text to a width.
#include "reader/format/fit_middle.hpp"

std::string fit_middle(std::string_view text, std::size_t width) {
  constexpr std::string_view kGap = "...";
  if (text.size() <= width) return std::string(text);
  if (width <= kGap.size()) return std::string(text.substr(0, width));
  const std::size_t kept = width - kGap.size();
  const std::size_t head = kept / 2;
  std::string out(text.substr(0, head));
  out += kGap;
  out += text.substr(text.size() - (kept - head));
  return out;
}
