// The configuration file: three text lines (packet directory, delete after
// reading, editor command), where it lives, and how it is read and written.
#pragma once
#include <array>
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

#include "platform/pc/file.hpp"

// An option text: at most 79 characters and a NUL.
constexpr std::size_t kOptionSize = 80;
using OptionText = std::span<char, kOptionSize>;

// The three options, in the order of the file's lines. Each keeps the line
// end it was read with, or the CR the options screen's field stored.
struct Options {
  std::array<char, kOptionSize> packet_dir{};
  std::array<char, kOptionSize> delete_after{};
  std::array<char, kOptionSize> editor_cmd{};
};

constexpr std::string_view kConfigName = "quillpak.cfg";

// Text into a buffer, cut to leave room for the NUL that ends it.
void set_text(std::span<char> to, std::string_view from);

// The configuration file beside the program: the program path up to its
// last separator ('/' or '\'), then that separator and the file name. A
// path with a separator only at its start, or none, gives the root
// ("/quillpak.cfg").
std::string config_path_beside(std::string_view program_path);

// The three lines from the file's position, read as a text-mode stream (CR
// bytes dropped, Ctrl-Z ends it): each line up to and including its LF, at
// most 79 characters, so that a longer line runs on into the next option.
// An option whose line is missing keeps what it held.
void read_config_lines(pc::File& file, Options& options);

// The file's bytes for the options: each option and a line end, written as
// a text-mode stream does (every LF as CR LF).
std::string config_bytes(const Options& options);

// Replaces the file at path with the options (pc::replace_file). False,
// errno saying why, with the old file intact, when anything fails.
bool write_config(const std::string& path, const Options& options);
