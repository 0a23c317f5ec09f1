// The configuration file beside the program (three lines: packet
// directory, delete after reading, editor command) and the CONFIGURATION
// OPTIONS screen that rewrites it.
#pragma once
#include <cstddef>
#include <span>
#include <string>
#include <string_view>

// An option text: at most 79 characters and a NUL.
constexpr std::size_t kOptionSize = 80;
using OptionText = std::span<char, kOptionSize>;

// The configuration path is a host path and may be longer than an option.
constexpr std::size_t kPathSize = 4096;
using PathText = std::span<char, kPathSize>;

constexpr std::string_view kConfigName = "quillpak.cfg";

// The configuration file beside the program: the program path up to its
// last separator ('/' or '\'), then that separator and the file name. A
// path with a separator only at its start, or none, gives the root
// ("/quillpak.cfg").
std::string config_path_beside(std::string_view program_path);

// config_path: QUILLPAK_CFG when set and not empty, else the file beside
// the program.
void build_config_path(std::string_view program_path, PathText config_path);

// Reads the file into the three options, after a notice and a one-second
// pause. A file that cannot be opened for reading and writing leaves them
// untouched and prints nothing.
void read_config(const char* config_path, OptionText packet_dir, OptionText editor_cmd,
                 OptionText delete_after);

// Writes the three options as text-mode lines (every LF as CR LF) into a
// new file renamed over the old one. False, with the old file intact, when
// anything fails.
bool write_config(const std::string& path, const char* packet_dir, const char* delete_after,
                  const char* editor_cmd);

// The CONFIGURATION OPTIONS screen.
void options_screen(const char* config_path, OptionText packet_dir, OptionText editor_cmd,
                    OptionText delete_after);
