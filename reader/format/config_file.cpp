// The configuration file's location, line reader and writer.
#include "reader/format/config_file.hpp"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <initializer_list>

namespace {

constexpr std::size_t kLineMax = kOptionSize - 1;  // characters of one line
constexpr std::uint8_t kCtrlZ = 0x1A;

// How many bytes from p on, of at most n, come before the first CR, LF or
// Ctrl-Z.
std::size_t plain_run(const std::uint8_t* p, std::size_t n) {
  for (const int stop : {int{'\r'}, int{'\n'}, int{kCtrlZ}}) {
    if (const void* hit = std::memchr(p, stop, n)) {
      n = static_cast<std::size_t>(static_cast<const std::uint8_t*>(hit) - p);
    }
  }
  return n;
}

// Bytes of a file as a text-mode stream: CR bytes are dropped and Ctrl-Z
// ends it. The file is read a buffer at a time, when another byte is
// wanted.
class TextReader {
 public:
  explicit TextReader(pc::File& file) : file_(file) {}

  // Up to room bytes of the stream into to, up to and including an LF: how
  // many. Fewer than room only at an LF or where the stream ends.
  std::size_t take_line(char* to, std::size_t room) {
    std::size_t count = 0;
    while (count < room && !ended_) {
      if (at_ == got_) {
        const long n = file_.read(buf_);
        if (n <= 0) {
          ended_ = true;
          break;
        }
        got_ = static_cast<std::size_t>(n);
        at_ = 0;
      }
      // The bytes before the next CR, LF or Ctrl-Z go as they are.
      const std::uint8_t* from = buf_.data() + at_;
      const std::size_t span = std::min(got_ - at_, room - count);
      const std::size_t run = plain_run(from, span);
      std::memcpy(to + count, from, run);
      count += run;
      at_ += run;
      if (run == span) continue;
      const std::uint8_t c = buf_[at_++];
      if (c == kCtrlZ) {
        ended_ = true;
      } else if (c == '\n') {
        to[count++] = '\n';
        break;
      }  // else a CR, dropped
    }
    return count;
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
  const std::size_t count = in.take_line(option.data(), kLineMax);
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
