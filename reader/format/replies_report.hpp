// The replies of a response file as plain text, without a screen: what
// `--replies RSP` prints.
#pragma once
#include <string>

#include "reader/format/response_file.hpp"

// One block a reply: its number from 1, title, sub, the title and sender
// it answers, and the length of its text (without the end byte 0x1A).
// Text fields as they would show on the PC: CP437, or UTF-8 when utf8;
// control bytes as ^X, the Enter that ends a typed title left out. Then,
// for a file that is not replies alone, a last line saying what is not.
std::string describe_replies(const ResponseContents& contents, bool utf8 = false);

struct RepliesReport {
  std::string out;  // for standard output: describe_replies
  std::string err;  // for standard error: why the file cannot be read at all
  int status = 0;   // 0, or 1 for a damaged (out says how), missing or unreadable file
};

// Reads the file (a symbolic link the user names is followed; a FIFO or a
// device is refused without waiting) and describes it, in UTF-8 when the
// locale asks for it (locale_is_utf8).
RepliesReport report_replies(const std::string& rsp_path);
