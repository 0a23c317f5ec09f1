// Extraction notice texts.
#include "reader/format/refusal_notice.hpp"

#include <algorithm>

#include "reader/format/fit_middle.hpp"

namespace {

constexpr std::size_t kNameLines = 2;

struct Refusal {
  std::string name, why;
};

Refusal split(const std::string& refused) {
  const std::size_t open = refused.rfind(" (");
  if (open == std::string::npos || refused.back() != ')') return {refused, ""};
  return {refused.substr(0, open), refused.substr(open + 2, refused.size() - open - 3)};
}

// One word a name, in the order of the reasons' first entries; the last
// name of a reason carries it.
std::vector<std::string> words_of(const std::vector<std::string>& refused) {
  std::vector<std::string> whys;
  std::vector<std::vector<std::string>> names;
  for (const std::string& r : refused) {
    const Refusal f = split(r);
    const auto at = std::find(whys.begin(), whys.end(), f.why);
    if (at == whys.end()) {
      whys.push_back(f.why);
      names.push_back({f.name});
    } else {
      names[static_cast<std::size_t>(at - whys.begin())].push_back(f.name);
    }
  }
  std::vector<std::string> words;
  for (std::size_t g = 0; g < whys.size(); ++g) {
    for (std::size_t i = 0; i < names[g].size(); ++i) {
      std::string w = fit_middle(names[g][i], kNoticeColumns / 2);
      const bool last_of_group = i + 1 == names[g].size();
      if (last_of_group && !whys[g].empty()) w += " (" + whys[g] + ")";
      if (g + 1 < whys.size() || !last_of_group) w += last_of_group ? ";" : ",";
      words.push_back(fit_middle(w, kNoticeColumns));
    }
  }
  return words;
}

std::string more_text(std::size_t left) { return "and " + std::to_string(left) + " more"; }

// The words from the first, filled into lines; the last line ends with the
// count of the words left out when not all fit.
std::vector<std::string> filled(const std::vector<std::string>& words) {
  std::vector<std::string> lines(1);
  std::size_t shown = 0;
  for (; shown < words.size(); ++shown) {
    const std::string& w = words[shown];
    std::string& line = lines.back();
    if (line.empty() || line.size() + 1 + w.size() <= kNoticeColumns) {
      line += (line.empty() ? "" : " ") + w;
      continue;
    }
    if (lines.size() == kNameLines) break;
    lines.push_back(w);
  }
  if (shown == words.size()) return lines;
  // Words go from the last line until the count fits after them.
  std::string& last = lines.back();
  for (;;) {
    const std::string more = more_text(words.size() - shown);
    if (last.size() + 1 + more.size() <= kNoticeColumns) {
      last += (last.empty() ? "" : " ") + more;
      return lines;
    }
    --shown;
    last.resize(last.size() - words[shown].size());
    if (!last.empty()) last.pop_back();
  }
}

}  // namespace

std::string fitted(const std::string& reason, std::size_t width) {
  if (reason.size() <= width) return reason;
  const std::size_t why = reason.rfind(" (");
  const std::size_t tail = why == std::string::npos ? 0 : reason.size() - why;
  if (tail == 0 || tail + 3 + 8 > width || reason.back() != ')') return reason.substr(0, width);
  return reason.substr(0, width - tail - 3) + "..." + reason.substr(why);
}

std::vector<std::string> skipped_lines(const std::vector<std::string>& refused) {
  if (refused.empty()) return {};
  if (refused.size() == 1) {
    const std::string lead = "PACKET ENTRY SKIPPED: ";
    return {lead + fitted(refused.front(), kNoticeColumns - lead.size())};
  }
  std::vector<std::string> lines = {"PACKET ENTRIES SKIPPED (" + std::to_string(refused.size()) +
                                    "):"};
  for (std::string& l : filled(words_of(refused))) lines.push_back(std::move(l));
  return lines;
}
