// Packet directory, response file and list line.
#include "reader/format/packet_names.hpp"

#include <algorithm>

#include "reader/format/config_place.hpp"
#include "reader/format/fit_middle.hpp"

namespace {

constexpr std::size_t kNameColumns = 15;
constexpr std::size_t kDateColumns = 10;

}  // namespace

std::string packet_directory(const char* packet_dir) {
  std::string dir(packet_dir);
  if (!dir.empty() && (dir.back() == '\r' || dir.back() == '\n')) dir.pop_back();
  dir = expand_home(dir);  // "~/" is the home directory
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir;
}

std::string rsp_path_for(const std::string& dir, const std::string& packet_name) {
  const std::size_t dot = packet_name.rfind('.');
  return dir + packet_name.substr(0, dot) + ".rsp";
}

std::string packet_list_line(std::string_view name, std::string_view date) {
  const std::size_t room = kListRowColumns - 2 - std::min(date.size(), kListRowColumns - 2);
  std::string shown = fit_middle(name, room);
  if (shown.size() < kNameColumns) shown.resize(kNameColumns, ' ');
  std::string line = " " + shown + " " + std::string(date);
  if (date.size() < kDateColumns) line.append(kDateColumns - date.size(), ' ');
  line.resize(std::min(line.size(), kListRowColumns));
  return line;
}
