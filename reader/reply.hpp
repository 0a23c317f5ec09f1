// Replies: the title prompt, the editor on message.txt, and the notices
// when a reply cannot be saved.
#pragma once
#include <cstdint>
#include <span>
#include <string>

#include "reader/format/msg_header.hpp"
#include "reader/work_file.hpp"

// The editor command: editor_cmd up to its first "%1", then "message.txt";
// empty when it has no "%1".
std::string editor_command(const char* editor_cmd);

// A message.txt found before a reply starts (the text of a reply whose
// editor or program did not live to the end) is moved aside as message.NNN
// with a notice. False when it is there and cannot be moved: the reply must
// not go on.
bool keep_earlier_work_file();

// The editor's text is UTF-8 with LF line ends when the locale's character
// set is UTF-8 (locale_is_utf8, looked at for each reply), else CP437 bytes
// as they are.
void compose_reply(const msg_header& h, const char* rsp_path, std::span<const std::uint8_t> body,
                   int code, const char* name_line, const char* editor_cmd);
