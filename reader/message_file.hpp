// The message loop over a packet's message file, and the loop state it
// shares with the reader and the pick lists.
#pragma once
#include <cstdint>

#include "platform/pc/file.hpp"
#include "reader/msg_header.hpp"

// Command codes from the reader to the loop.
enum : int {
  CMD_QUIT = -1,
  CMD_SKIP_SUB = 1,
  CMD_NEXT = 2,
  CMD_REPLY = 3,
  CMD_VIEW_ANSI = 4,
  CMD_SUB_LIST = 5,
  CMD_TITLE_LIST = 6,
  CMD_BACK = 7,
  CMD_REPLY_QUOTE = 8,
};

constexpr int kTextBuffer = 80;

extern char current_sub[kTextBuffer];  // sub of the message last read
extern std::int64_t sub_start;         // offset of the current sub's first header

// Walks the file message by message until it ends or the user quits.
void read_message_file(pc::File& file, const char* rsp_path, const char* editor_cmd);

// Positions the file at the header of the message before `current`, or at
// the sub's first message.
void back_one_message(pc::File& file, const msg_header& current);

// Exit status when a body cannot be allocated.
constexpr int kExitNoMemory = 4209;
