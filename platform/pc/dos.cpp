// DOS services over POSIX.
#include "platform/pc/dos.hpp"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <compare>
#include <cstdlib>
#include <ctime>

#include "platform/pc/presenter.hpp"
#include "platform/pc/video.hpp"

namespace pc::dos {
namespace {

std::string& own_path() {
  static std::string path;
  return path;
}

bool match_from(std::string_view p, std::string_view n) {
  while (!p.empty()) {
    if (p[0] == '*') {
      p.remove_prefix(1);
      for (std::size_t i = 0; i <= n.size(); ++i) {
        if (match_from(p, n.substr(i))) return true;
      }
      return false;
    }
    if (n.empty()) return false;
    if (p[0] != '?' && std::tolower(static_cast<unsigned char>(p[0])) !=
                           std::tolower(static_cast<unsigned char>(n[0]))) {
      return false;
    }
    p.remove_prefix(1);
    n.remove_prefix(1);
  }
  return n.empty();
}

// Names in the order DOS showed them, all in one case; names that differ
// only in case keep a fixed order between them.
bool dos_order(const std::string& a, const std::string& b) {
  const auto folded = [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) <=> std::tolower(static_cast<unsigned char>(y));
  };
  const auto order =
      std::lexicographical_compare_three_way(a.begin(), a.end(), b.begin(), b.end(), folded);
  return order != 0 ? order < 0 : a < b;
}

std::optional<Stamp> stamp_of(const struct stat& st) {
  std::tm tm{};
  const std::time_t t = st.st_mtime;
  if (!localtime_r(&t, &tm)) return std::nullopt;
  // The DOS stamp keeps seconds in units of two.
  return Stamp{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min,
               tm.tm_sec & ~1};
}

}  // namespace

bool wildcard_match(std::string_view pattern, std::string_view name) {
  if (match_from(pattern, name)) return true;
  // DOS: "name.*" also matches a name that has no extension.
  if (pattern.size() >= 2 && pattern.substr(pattern.size() - 2) == ".*" &&
      name.find('.') == std::string_view::npos) {
    return match_from(pattern.substr(0, pattern.size() - 2), name);
  }
  return false;
}

std::string native_path(std::string_view dos_path) {
  std::string p(dos_path);
  std::replace(p.begin(), p.end(), '\\', '/');
  return p;
}

bool FileSearch::first(std::string_view pattern) {
  names_.clear();
  index_ = 0;
  const std::string native = native_path(pattern);
  const std::size_t slash = native.rfind('/');
  const std::string dir = slash == std::string::npos ? "./" : native.substr(0, slash + 1);
  const std::string mask = slash == std::string::npos ? native : native.substr(slash + 1);
  DIR* d = opendir(dir.c_str());
  if (!d) return false;
  while (const dirent* e = readdir(d)) {
    const std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;  // hidden entries are not listed
    if (!wildcard_match(mask, name)) continue;
    struct stat st {};
    if (stat((dir + name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) continue;
    names_.push_back(name);
  }
  closedir(d);
  std::sort(names_.begin(), names_.end(), dos_order);
  return !names_.empty();
}

bool FileSearch::next() {
  if (index_ + 1 >= names_.size()) {
    index_ = names_.size();
    return false;
  }
  ++index_;
  return true;
}

const std::string& FileSearch::name() const {
  static const std::string none;
  return index_ < names_.size() ? names_[index_] : none;
}

std::optional<Stamp> file_stamp(int fd) {
  struct stat st {};
  if (fstat(fd, &st) != 0) return std::nullopt;
  return stamp_of(st);
}

std::optional<Stamp> file_stamp(const struct stat& st) { return stamp_of(st); }

std::optional<Stamp> file_stamp(const std::string& path) {
  struct stat st {};
  if (stat(native_path(path).c_str(), &st) != 0) return std::nullopt;
  return stamp_of(st);
}

bool remove_file(const std::string& path) { return ::unlink(native_path(path).c_str()) == 0; }

void set_program_path(std::string path) { own_path() = std::move(path); }
const std::string& program_path() { return own_path(); }

std::optional<std::string> get_env(const std::string& name) {
  const char* v = std::getenv(name.c_str());
  if (!v) return std::nullopt;
  return std::string(v);
}

void put_env(std::string_view assignment) {
  const std::size_t eq = assignment.find('=');
  if (eq == std::string_view::npos || eq == 0) return;
  const std::string name(assignment.substr(0, eq));
  const std::string value(assignment.substr(eq + 1));
  ::setenv(name.c_str(), value.c_str(), 1);
}

void delay(int ms) { presenter().sleep_ms(ms); }

void cls() {
  const std::uint8_t last_row = static_cast<std::uint8_t>(video::rows() - 1);
  const std::uint8_t last_col = static_cast<std::uint8_t>(video::cols() - 1);
  video::scroll_up(0, 0x07, 0, 0, last_row, last_col);
  video::set_cursor_pos(video::active_page(), 0, 0);
}

}  // namespace pc::dos
