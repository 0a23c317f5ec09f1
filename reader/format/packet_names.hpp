// The names of a packet's files: the packets a directory holds, the message
// file a packet brings, and the response file beside the packet.
#pragma once
#include <string>

// Packet files in the packet directory.
constexpr char kPacketPattern[] = "*.qz*";

// The message file, extracted into the current directory.
constexpr char kMessageFile[] = "tidepost.msg";

// The packet directory as used: the option without its line end, "~/" at
// its start as the home directory, with a separator at its end unless it is
// empty.
std::string packet_directory(const char* packet_dir);

// The response file: the directory, the packet's name up to its last dot,
// then ".rsp".
std::string rsp_path_for(const std::string& dir, const std::string& packet_name);
