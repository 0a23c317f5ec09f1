// message.txt, the file the editor works on: written new for it, read back
// from it, and kept aside under a free name message.NNN when its text must
// not be lost. Only a regular file is written or read: a symbolic link, a
// FIFO or a directory at the name is never written through or waited on.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

constexpr char kWorkFile[] = "message.txt";

// True when anything at all is at the name (a dangling link too).
bool work_file_exists();

// Moves whatever is at the name to message.NNN, the first of 001-999 that
// is free (never over one that exists); that name, or empty when nothing
// could take it.
std::string keep_work_file();

// Makes the work file, new, with the text: CP437 bytes as they are, or
// for a UTF-8 editor as UTF-8 with LF line ends. Empty, or why not.
std::string write_work_file(std::span<const std::uint8_t> cp437, bool utf8);

// What the editor left: its bytes (for a UTF-8 editor turned back to CP437
// with CR LF line ends; text that is not UTF-8 keeps its bytes), with one
// 0x1A added when the last byte is not 0x1A. Empty when there is no work
// file or nothing in it; error set when it cannot be read or is no file.
struct WorkText {
  std::vector<std::uint8_t> text;
  std::string error;
};
WorkText read_work_file(bool utf8);
