// The message loop over a packet's message file.
#pragma once
#include <cstdint>

#include "platform/pc/file.hpp"
#include "reader/format/msg_header.hpp"

// Walks the file message by message until it ends or the user quits.
void read_message_file(pc::File& file, const char* rsp_path, const char* editor_cmd);

// Exit status when a body cannot be allocated.
constexpr int kExitNoMemory = 4209;
// What the program prints before it ends with that status.
constexpr char kNoMemoryMessage[] = "MEMORY ERROR / No Malloc Space!\n";
