#include "platform/terminal/size_notice.hpp"

#include <algorithm>
#include <cstddef>
#include <string_view>

namespace pc {
namespace {

constexpr char kKeepTogether = '\x01';  // a space that does not break

std::string size_text(TextSize s) {
  return std::to_string(s.cols) + kKeepTogether + 'x' + kKeepTogether + std::to_string(s.rows);
}

std::vector<std::string> words_of(std::string_view text) {
  std::vector<std::string> words;
  std::size_t at = 0;
  while (at < text.size()) {
    const std::size_t end = std::min(text.find(' ', at), text.size());
    if (end > at) words.emplace_back(text.substr(at, end - at));
    at = end + 1;
  }
  return words;
}

}  // namespace

std::vector<std::string> size_notice_lines(TextSize need, TextSize have) {
  const std::string text =
      "Please make the terminal at least " + size_text(need) + ". It is " + size_text(have) + ".";
  const auto width = static_cast<std::size_t>(std::max(have.cols, 1));
  std::vector<std::string> lines;
  for (const std::string& word : words_of(text)) {
    if (!lines.empty() && lines.back().size() + 1 + word.size() <= width) {
      lines.back() += ' ' + word;
    } else {
      lines.push_back(word.substr(0, width));
    }
  }
  for (std::string& line : lines) std::replace(line.begin(), line.end(), kKeepTogether, ' ');
  lines.resize(std::min(lines.size(), static_cast<std::size_t>(std::max(have.rows, 1))));
  return lines;
}

}  // namespace pc
