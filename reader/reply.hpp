// Replies: the title prompt, the editor on message.txt, and the response
// file that collects every reply behind a 337-byte record.
#pragma once
#include <array>
#include <cstdint>
#include <span>
#include <string>

#include "reader/msg_header.hpp"

constexpr int kReplyRecordBytes = 337;
constexpr char kReplyTag[] = "quillpak";
constexpr char kWorkFile[] = "message.txt";

struct reply_record {
  char title[81];
  char sub_name[85];
  char tag[9];
  char replied_title[81];
  char replied_sender[81];
};

std::array<std::uint8_t, kReplyRecordBytes> encode_reply(const reply_record& r);

// The editor command: editor_cmd up to its first "%1", then "message.txt";
// empty when it has no "%1".
std::string editor_command(const char* editor_cmd);

// The quote of a body for a reply with the old message: from the CR that
// ends the date line, without bytes 1, 2 and colour codes, LF as CR LF.
std::string quote_of(std::span<const std::uint8_t> body);

// Appends one reply to the response file; on any failure the file is left
// exactly as it was. Returns an empty string, or the system's reason.
std::string append_reply(const std::string& rsp_path, const reply_record& record,
                         std::span<const std::uint8_t> text);

void compose_reply(const msg_header& h, const char* rsp_path, std::span<const std::uint8_t> body,
                   int code, const char* name_line, const char* editor_cmd);
