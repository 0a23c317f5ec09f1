// READ MESSAGES: the packet list, extraction, the message loop and disposal.
#pragma once
#include <string>
#include <vector>

#include "reader/format/config_file.hpp"

// READ MESSAGES with the options: a packet never brings a file named like
// the configuration files in use (the one read and the one saved to).
void read_packet(const Options& options, const std::vector<std::string>& config_paths);

// The packet name in dir (the packet directory as used, with its
// separator): extracted, read, and disposed of as options say; its
// response file lies beside it. config_paths as for read_packet.
void read_packet_in(const std::string& dir, const std::string& name, const Options& options,
                    const std::vector<std::string>& config_paths);
// The same for a packet named by a path (the command line's).
void read_packet_file(const std::string& path, const Options& options,
                      const std::vector<std::string>& config_paths);

// The chosen packet's file name in name, and 2; -1 when there is no packet
// or the user left the list.
int select_packet(std::string& name, const char* packet_dir);

// The list line's date text from a file's stamp.
std::string packet_date_text(int fd);
