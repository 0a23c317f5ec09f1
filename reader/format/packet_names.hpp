// The names of a packet's files: the packets a directory holds, the message
// file a packet brings, the response file beside the packet, and a packet's
// line in the list.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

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

// The columns of a list row inside the window's frame.
constexpr std::size_t kListRowColumns = 78;

// A packet's list line, one cell a byte: a space, the name left-aligned in
// 15 columns (a longer name whole), a space and the date text. A name that
// would push the date past the row is shortened in its middle, so the line
// never passes kListRowColumns. A control byte stays as it is: the list
// shows it as its glyph.
std::string packet_list_line(std::string_view name, std::string_view date);
