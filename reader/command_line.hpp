// The command line: the reader's switch and packet, the tools that need no
// screen (export, list), the usage and the version.
//
//   quillpak [/A] [PACKET]
//   quillpak --export=mbox|text [-o FILE] PACKET
//   quillpak --list PACKET
//   quillpak --replies RSP
//   quillpak -h | --help | /?
//   quillpak -V | --version
//
// /A (or /a) counts only as the first argument. Any other argument that
// begins with '/' and holds no second '/' is a DOS switch and is ignored;
// one with a second '/' is a path. An argument that begins with '-' and is
// not one of the options is an error, as is a second PACKET; "--" ends the
// options.
#pragma once
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "reader/cli_tools.hpp"

struct CommandLine {
  enum class Action { reader, usage, version, export_packet, list, replies, error };
  Action action = Action::reader;
  bool plain = false;       // /A first
  std::string packet;       // empty: the reader starts at its menu; RSP for --replies
  ExportFormat format = ExportFormat::mbox;
  std::string output;       // -o FILE; empty for standard output
  std::string error;        // for Action::error: what is wrong
};

// The arguments after the program's name.
CommandLine parse_command_line(std::span<const std::string_view> args);
CommandLine parse_command_line(int argc, char** argv);

// What the command line asks that needs no screen, done: the usage or the
// version on standard output (status 0), a usage error on standard error
// with the usage (status 2), an export, a list or the replies of a
// response file (0 or 1), a packet to read that is not there (1). nullopt
// when the reader is to run.
std::optional<int> info_request(int argc, char** argv);

// The usage text.
extern const char kUsage[];
