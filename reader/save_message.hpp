// S in the reader: the message on the screen appended as text to a file
// the user names.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "reader/format/msg_header.hpp"

// Asks for a file name in a box and appends the message to that file as
// text (UTF-8 when the locale is); a notice says where it went, or why
// nothing was written. ESC, a click or an empty name saves nothing.
void save_message(const msg_header& h, std::span<const std::uint8_t> body);

// The name the box offers: the name last chosen when it was not the
// default, else the default: the response file's name with ".txt" for
// ".rsp" (without its directory).
std::string offered_save_name(const std::string& rsp_path, const std::string& last_chosen);

// Where a name typed in the box is written: "~/..." in the home directory,
// an absolute path as it is, anything else in the response file's
// directory (the packet directory).
std::string save_path_for(const std::string& name, const std::string& rsp_path);
