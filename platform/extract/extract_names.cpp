// The name rules of packet extraction.
#include "platform/extract/extract_names.hpp"

#include <algorithm>
#include <vector>

namespace pc::extract {
namespace {

constexpr std::size_t max_name_bytes = 255;
constexpr std::size_t max_shown_bytes = 60;

bool is_control(char c) {
  const auto u = static_cast<unsigned char>(c);
  return u < 0x20 || u == 0x7F;
}

bool is_separator(char c) { return c == '/' || c == '\\'; }

char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_letter(char x, char y) { return lower(x) == lower(y); }

std::string_view drop_dot_slash(std::string_view name) {
  while (name.size() > 2 && name.substr(0, 2) == "./") name.remove_prefix(2);
  return name;
}

bool has_dotdot_component(std::string_view name) {
  std::size_t start = 0;
  while (start <= name.size()) {
    std::size_t end = start;
    while (end < name.size() && !is_separator(name[end])) ++end;
    if (name.substr(start, end - start) == "..") return true;
    start = end + 1;
  }
  return false;
}

}  // namespace

CheckedName check_name(std::string_view entry_name) {
  if (entry_name.empty()) return {{}, "empty name"};
  if (is_separator(entry_name.front())) return {{}, "absolute path"};
  if (has_dotdot_component(entry_name)) return {{}, "path outside the directory"};
  if (std::any_of(entry_name.begin(), entry_name.end(), is_control)) {
    return {{}, "control character in name"};
  }
  const std::string_view name = drop_dot_slash(entry_name);
  if (std::any_of(name.begin(), name.end(), is_separator)) {
    return {{}, "name has a directory part"};
  }
  if (name == ".") return {{}, "not a file name"};
  if (name.size() > max_name_bytes) return {{}, "name too long"};
  return {std::string(name), {}};
}

std::string plain_directory_name(std::string_view entry_name) {
  while (!entry_name.empty() && entry_name.back() == '/') entry_name.remove_suffix(1);
  CheckedName c = check_name(entry_name);
  return c.why.empty() ? std::move(c.name) : std::string();
}

std::string name_key(std::string_view name) {
  std::string key(name);
  for (char& c : key) c = lower(c);
  return key;
}

namespace {

bool is_wild(char c) { return c == '*' || c == '?'; }

bool same_letters(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), same_letter);
}

// Whether the name has what every match needs (each letter takes one
// character, each wild card one or none or a run): the pattern's plain
// letters before its first wild card as its first characters, those after
// its last as its last, and each run of them between somewhere in what is
// left. Without a wild card the pattern is the name.
bool may_match(std::string_view pattern, std::string_view name) {
  const auto first = std::find_if(pattern.begin(), pattern.end(), is_wild);
  if (first == pattern.end()) return same_letters(pattern, name);
  const auto last = std::find_if(pattern.rbegin(), pattern.rend(), is_wild).base();
  const std::string_view head(pattern.begin(), first), tail(last, pattern.end());
  if (head.size() + tail.size() > name.size() ||
      !same_letters(head, name.substr(0, head.size())) ||
      !same_letters(tail, name.substr(name.size() - tail.size()))) {
    return false;
  }
  const std::string_view middle =
      name.substr(head.size(), name.size() - head.size() - tail.size());
  for (auto run = std::find_if_not(first, last, is_wild); run != last;) {
    const auto run_end = std::find_if(run, last, is_wild);
    if (std::search(middle.begin(), middle.end(), run, run_end, same_letter) == middle.end()) {
      return false;
    }
    run = std::find_if_not(run_end, last, is_wild);
  }
  return true;
}

}  // namespace

bool dos_match(std::string_view pattern, std::string_view name) {
  if (!may_match(pattern, name)) return false;
  // fits[j]: the pattern from i on matches the name from j on, for i from
  // the end of the pattern back to its start. Two rows on the stack for a
  // plain name's length, else on the heap.
  const std::size_t n = name.size();
  char rows[2][max_name_bytes + 1];
  std::vector<char> long_rows;
  char* fits = rows[0];
  char* next = rows[1];
  if (n > max_name_bytes) {
    long_rows.resize(2 * (n + 1));
    fits = long_rows.data();
    next = fits + n + 1;
  }
  std::fill_n(fits, n, char{0});
  fits[n] = 1;
  for (std::size_t i = pattern.size(); i-- > 0;) {
    const char p = pattern[i];
    std::swap(next, fits);  // next: from i + 1 on
    char any;
    if (p == '*') {
      any = fits[n] = next[n];
      for (std::size_t j = n; j-- > 0;) any |= fits[j] = static_cast<char>(next[j] | fits[j + 1]);
    } else if (p == '?') {
      any = fits[n] = next[n];
      for (std::size_t j = n; j-- > 0;) {
        any |= fits[j] = static_cast<char>(next[j + 1] | (name[j] == '.' ? next[j] : 0));
      }
    } else {
      const char want = lower(p);
      any = fits[n] = 0;
      for (std::size_t j = n; j-- > 0;) {
        any |= fits[j] = lower(name[j]) == want ? next[j + 1] : char{0};
      }
    }
    // No rest of the name matches the pattern from i on: then none matches
    // it from any earlier i either.
    if (!any) return false;
  }
  return fits[0] != 0;
}

std::string_view protected_refusal(std::string_view name, std::span<const std::string> patterns) {
  if (name.starts_with('.')) return "name begins with a dot";
  for (const std::string& p : patterns) {
    if (dos_match(p, name)) return "protected name";
  }
  return {};
}

std::string shown_name(std::string_view entry_name) {
  std::string shown(entry_name.substr(0, max_shown_bytes));
  std::replace_if(shown.begin(), shown.end(), is_control, '?');
  if (entry_name.size() > max_shown_bytes) shown += "...";
  return shown;
}

std::string refusal(std::string_view entry_name, std::string_view why) {
  return shown_name(entry_name) + " (" + std::string(why) + ")";
}

}  // namespace pc::extract
