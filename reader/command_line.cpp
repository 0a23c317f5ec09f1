// Reading the command line, and the requests that need no screen.
#include "reader/command_line.hpp"

#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

#include "reader/format/replies_report.hpp"

namespace {

constexpr const char* kVersion = "3.0";

using Action = CommandLine::Action;

bool is_dos_switch(std::string_view arg) {
  return arg.size() > 1 && arg[0] == '/' && arg.find('/', 1) == std::string_view::npos;
}

CommandLine failed(std::string why) {
  CommandLine c;
  c.action = Action::error;
  c.error = std::move(why);
  return c;
}

// --name=VALUE, or --name VALUE taking the next argument; nullopt when arg
// is not the option.
std::optional<std::string_view> option_value(std::string_view arg, std::string_view name,
                                             std::span<const std::string_view> args,
                                             std::size_t& i) {
  if (arg.starts_with(name) && arg.size() > name.size() && arg[name.size()] == '=') {
    return arg.substr(name.size() + 1);
  }
  if (arg != name) return std::nullopt;
  if (i + 1 >= args.size()) return std::string_view{};
  return args[++i];
}

}  // namespace

const char kUsage[] =
    "Usage: quillpak [/A] [PACKET]\n"
    "       quillpak --export=mbox|text [-o FILE] PACKET\n"
    "       quillpak --list PACKET\n"
    "       quillpak --replies RSP\n"
    "       quillpak -h | --help | /?\n"
    "       quillpak -V | --version\n"
    "Reads Tidepost message packets from Kelp bulletin boards off-line.\n"
    "\n"
    "  /A, /a         plain output: the program writes none of its own colour sequences\n"
    "  PACKET         a packet (.qz* archive) to read after the title screen\n"
    "  --export=mbox  write the packet's messages to standard output as an mbox mailbox\n"
    "  --export=text  write them as plain text\n"
    "  -o FILE        write the export to FILE instead\n"
    "  --list         print the packet's subs with their message counts\n"
    "  --replies RSP  print the replies written to a response file\n"
    "  -h, --help     print this text and exit\n"
    "  -V, --version  print the version and exit\n"
    "\n"
    "For --export and --list, PACKET may also be a bare message file (tidepost.msg).\n"
    "The options are kept in the quillpak.cfg that QUILLPAK_CFG names, else beside\n"
    "the program when it may be written there, else in ~/.config/quillpak/.\n"
    "Keys, files, environment and exit status: see quillpak(1).\n";

CommandLine parse_command_line(std::span<const std::string_view> args) {
  CommandLine c;
  bool tool = false, options_ended = false;
  std::optional<std::string_view> output;
  std::vector<std::string_view> operands;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string_view arg = args[i];
    if (options_ended || arg.empty() || (arg[0] != '-' && arg[0] != '/')) {
      operands.push_back(arg);
    } else if (arg == "--") {
      options_ended = true;
    } else if (arg == "-h" || arg == "--help" || arg == "/?") {
      c.action = Action::usage;
      return c;
    } else if (arg == "-V" || arg == "--version") {
      c.action = Action::version;
      return c;
    } else if (i == 0 && (arg == "/A" || arg == "/a")) {
      c.plain = true;
    } else if (arg[0] == '/') {
      if (!is_dos_switch(arg)) operands.push_back(arg);  // a path; a DOS switch is ignored
    } else if (const auto format = option_value(arg, "--export", args, i)) {
      if (*format != "mbox" && *format != "text") {
        return failed("--export takes mbox or text, not '" + std::string(*format) + "'");
      }
      if (tool) return failed("one of --export, --list and --replies at a time");
      tool = true;
      c.action = Action::export_packet;
      c.format = *format == "mbox" ? ExportFormat::mbox : ExportFormat::text;
    } else if (arg == "--list" || arg == "--replies") {
      if (tool) return failed("one of --export, --list and --replies at a time");
      tool = true;
      c.action = arg == "--list" ? Action::list : Action::replies;
    } else if (arg.starts_with("-o") || arg.starts_with("--output")) {
      std::optional<std::string_view> file;
      if (arg.starts_with("--output")) {
        file = option_value(arg, "--output", args, i);
      } else {
        file = arg.size() > 2 ? arg.substr(2) : option_value(arg, "-o", args, i);
      }
      if (!file) return failed("unknown option '" + std::string(arg) + "'");
      if (file->empty()) return failed("-o needs a file name");
      output = file;
    } else {
      return failed("unknown option '" + std::string(arg) + "'");
    }
  }
  if (operands.size() > 1) {
    return failed(c.action == Action::replies ? "one RSP at a time" : "one PACKET at a time");
  }
  if (!operands.empty()) c.packet = operands.front();
  if (output && c.action != Action::export_packet) return failed("-o is for --export");
  if (output) c.output = *output;
  if (c.action == Action::replies && c.packet.empty()) return failed("--replies needs an RSP");
  if (tool && c.packet.empty()) return failed("--export and --list need a PACKET");
  return c;
}

CommandLine parse_command_line(int argc, char** argv) {
  std::vector<std::string_view> args;
  for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
  return parse_command_line(args);
}

std::optional<int> info_request(int argc, char** argv) {
  const CommandLine c = parse_command_line(argc, argv);
  switch (c.action) {
    case Action::usage:
      std::fputs(kUsage, stdout);
      return 0;
    case Action::version:
      std::printf("quillpak %s\n", kVersion);
      return 0;
    case Action::error:
      std::fprintf(stderr, "quillpak: %s\n%s", c.error.c_str(), kUsage);
      return 2;
    case Action::export_packet:
      return export_packet(c.packet, c.format, c.output, stdout, stderr);
    case Action::list:
      return list_packet(c.packet, stdout, stderr);
    case Action::replies: {
      const RepliesReport r = report_replies(c.packet);
      std::fputs(r.out.c_str(), stdout);
      if (!r.err.empty()) std::fprintf(stderr, "quillpak: %s", r.err.c_str());
      return std::fflush(stdout) == 0 ? r.status : 1;
    }
    case Action::reader:
      break;
  }
  if (!c.packet.empty()) {
    struct stat st {};
    const char* why = nullptr;
    if (::stat(c.packet.c_str(), &st) != 0) why = std::strerror(errno);
    else if (!S_ISREG(st.st_mode)) why = S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file";
    if (why) {
      std::fprintf(stderr, "quillpak: %s: %s\n", c.packet.c_str(), why);
      return 1;
    }
  }
  return std::nullopt;
}
