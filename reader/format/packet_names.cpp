// Packet directory, response file and list line.
#include "reader/format/packet_names.hpp"

#include <algorithm>

namespace {

constexpr std::string_view kCut = "...";
constexpr std::size_t kNameColumns = 15;
constexpr std::size_t kDateColumns = 10;

}  // namespace

std::string packet_directory(const char* packet_dir) {
  std::string dir(packet_dir);
  if (!dir.empty() && (dir.back() == '\r' || dir.back() == '\n')) dir.pop_back();
  if (!dir.empty() && dir.back() != '/' && dir.back() != '\\') dir += '/';
  return dir;
}

std::string rsp_path_for(const std::string& dir, const std::string& packet_name) {
  const std::size_t dot = packet_name.rfind('.');
  return dir + packet_name.substr(0, dot) + ".rsp";
}

std::string shortened(std::string_view text, std::size_t width) {
  if (text.size() <= width) return std::string(text);
  if (width <= kCut.size()) return std::string(text.substr(0, width));
  const std::size_t kept = width - kCut.size();
  const std::size_t tail = kept / 2;
  return std::string(text.substr(0, kept - tail)) + std::string(kCut) +
         std::string(text.substr(text.size() - tail));
}

std::string packet_list_line(std::string_view name, std::string_view date) {
  const std::size_t room = kListRowColumns - 2 - std::min(date.size(), kListRowColumns - 2);
  std::string shown = shortened(name, room);
  if (shown.size() < kNameColumns) shown.resize(kNameColumns, ' ');
  std::string line = " " + shown + " " + std::string(date);
  if (date.size() < kDateColumns) line.append(kDateColumns - date.size(), ' ');
  line.resize(std::min(line.size(), kListRowColumns));
  return line;
}
