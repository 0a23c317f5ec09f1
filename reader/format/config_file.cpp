// The configuration file's location, line reader and writer.
#include "reader/format/config_file.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

namespace {

constexpr std::size_t kLineMax = kOptionSize - 1;  // characters of one line
constexpr std::uint8_t kCtrlZ = 0x1A;

// Bytes of a file as a text-mode stream: CR bytes are dropped and Ctrl-Z
// ends it.
class TextReader {
 public:
  explicit TextReader(pc::File& file) : file_(file) {}

  std::optional<std::uint8_t> next() {
    for (;;) {
      if (ended_) return std::nullopt;
      if (at_ == got_) {
        const long n = file_.read(buf_);
        if (n <= 0) {
          ended_ = true;
          continue;
        }
        got_ = static_cast<std::size_t>(n);
        at_ = 0;
      }
      const std::uint8_t c = buf_[at_++];
      if (c == kCtrlZ) ended_ = true;
      else if (c != '\r') return c;
    }
  }

 private:
  pc::File& file_;
  std::array<std::uint8_t, 512> buf_{};
  std::size_t at_ = 0, got_ = 0;
  bool ended_ = false;
};

// One line up to and including its LF, at most 79 characters; at the end
// of the file the option keeps what it held.
void read_line(TextReader& in, OptionText option) {
  std::size_t count = 0;
  while (count < kLineMax) {
    const std::optional<std::uint8_t> c = in.next();
    if (!c) break;
    option[count++] = static_cast<char>(*c);
    if (*c == '\n') break;
  }
  if (count > 0) option[count] = '\0';
}

// What a text-mode write puts in the file: every LF as CR LF.
void append_text_mode(std::string& out, std::string_view text) {
  for (char c : text) {
    if (c == '\n') out += '\r';
    out += c;
  }
}

}  // namespace

void set_text(std::span<char> to, std::string_view from) {
  if (to.empty()) return;
  const std::size_t n = std::min(from.size(), to.size() - 1);
  std::memcpy(to.data(), from.data(), n);
  to[n] = '\0';
}

std::string config_path_beside(std::string_view program_path) {
  std::size_t cut = program_path.empty() ? 0 : program_path.size() - 1;
  while (cut > 0 && program_path[cut] != '/' && program_path[cut] != '\\') --cut;
  const char found = program_path.empty() ? '/' : program_path[cut];
  const char sep = (found == '\\') ? '\\' : '/';
  std::string path(program_path.substr(0, cut));
  path += sep;
  path += kConfigName;
  return path;
}

void read_config_lines(pc::File& file, Options& options) {
  TextReader in(file);
  read_line(in, options.packet_dir);
  read_line(in, options.delete_after);
  read_line(in, options.editor_cmd);
}

std::string config_bytes(const Options& options) {
  std::string bytes;
  for (const auto* option : {&options.packet_dir, &options.delete_after, &options.editor_cmd}) {
    append_text_mode(bytes, {option->data(), strnlen(option->data(), option->size())});
    append_text_mode(bytes, "\n");
  }
  return bytes;
}

bool write_config(const std::string& path, const Options& options) {
  const std::string bytes = config_bytes(options);
  return pc::replace_file(
      path, {reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size()});
}
