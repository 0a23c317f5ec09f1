// Packet directory and response file names.
#include "reader/format/packet_names.hpp"

#include "reader/format/config_place.hpp"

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
