// Replies: the title prompt, the editor on message.txt, and the notices
// when a reply cannot be saved.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "reader/format/msg_header.hpp"

constexpr char kWorkFile[] = "message.txt";

// The editor command: editor_cmd up to its first "%1", then "message.txt";
// empty when it has no "%1".
std::string editor_command(const char* editor_cmd);

void compose_reply(const msg_header& h, const char* rsp_path, std::span<const std::uint8_t> body,
                   int code, const char* name_line, const char* editor_cmd);
