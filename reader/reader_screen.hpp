// The reader screen: header box, message window, hint line, and the commands
// read from the keyboard and the mouse.
#pragma once
#include <cstdint>
#include <span>

#include "platform/pc/file.hpp"
#include "reader/format/msg_header.hpp"

// Shows one message and returns what the loop is to do next (CMD_QUIT,
// CMD_SKIP_SUB, CMD_NEXT, CMD_REPLY, CMD_BACK or CMD_REPLY_QUOTE).
int view_message(pc::File& file, const msg_header& h, std::span<const std::uint8_t> body,
                 char* name_line);

// Waits for a command: a command code or the key code of a navigation key.
int reader_command();

// Paints the header box, fills name_line from the body's first line and
// leaves body_pos on the CR of the date line.
void show_message_header(const msg_header& h, std::span<const std::uint8_t> body,
                         char* name_line);

// The header box's top caption.
extern const char kReaderCaption[];
