// The configuration file and the options screen.
#include "reader/config.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "platform/pc/console.hpp"
#include "platform/pc/dos.hpp"
#include "platform/pc/file.hpp"
#include "reader/input_line.hpp"
#include "reader/mouse_helpers.hpp"
#include "screen/screen.hpp"

namespace {

constexpr std::size_t kLineMax = kOptionSize - 1;  // characters of one line
constexpr std::uint8_t kCtrlZ = 0x1A;
constexpr int kPauseMs = 1000;

void copy_text(std::span<char> to, std::string_view from) {
  const std::size_t n = std::min(from.size(), to.size() - 1);
  std::memcpy(to.data(), from.data(), n);
  to[n] = '\0';
}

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

// A new file beside the target; removed unless committed.
class TempFile {
 public:
  explicit TempFile(const std::string& target) : path_(target + ".XXXXXX") {
    fd_ = ::mkstemp(path_.data());
    if (fd_ < 0) path_.clear();
  }
  ~TempFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!path_.empty()) ::unlink(path_.c_str());
  }
  TempFile(const TempFile&) = delete;
  TempFile& operator=(const TempFile&) = delete;

  bool ok() const { return fd_ >= 0; }

  bool write_all(std::string_view bytes) {
    while (!bytes.empty()) {
      const ssize_t n = ::write(fd_, bytes.data(), bytes.size());
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    return true;
  }

  bool set_mode(mode_t mode) { return ::fchmod(fd_, mode) == 0; }

  // Flushed to the disk, closed and renamed over the target.
  bool commit(const std::string& target) {
    if (::fsync(fd_) != 0) return false;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return false;
    if (::rename(path_.c_str(), target.c_str()) != 0) return false;
    path_.clear();
    return true;
  }

 private:
  std::string path_;
  int fd_ = -1;
};

// The file that is replaced: a link's target, so that the link stays.
std::string replaced_file(const std::string& path) {
  char resolved[PATH_MAX];
  if (::realpath(path.c_str(), resolved)) return resolved;
  return path;
}

mode_t new_file_mode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

void sync_directory_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::string dir = slash == std::string::npos ? "." : path.substr(0, slash + 1);
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

}  // namespace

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

void build_config_path(std::string_view program_path, PathText config_path) {
  const std::optional<std::string> env = pc::dos::get_env("QUILLPAK_CFG");
  if (env && !env->empty()) {
    copy_text(config_path, *env);
  } else {
    copy_text(config_path, config_path_beside(program_path));
  }
}

void read_config(const char* config_path, OptionText packet_dir, OptionText editor_cmd,
                 OptionText delete_after) {
  // Opened for reading and writing: a file that could not be rewritten
  // later is not read either.
  std::optional<pc::File> file = pc::File::open(config_path, pc::File::Mode::ReadWrite);
  if (!file) return;
  pc::console::write("READING QUILLPAK.CFG FOR USER DEFAULTS...\n");
  pc::dos::delay(kPauseMs);
  TextReader in(*file);
  read_line(in, packet_dir);
  read_line(in, delete_after);
  read_line(in, editor_cmd);
}

bool write_config(const std::string& path, const char* packet_dir, const char* delete_after,
                  const char* editor_cmd) {
  const std::string native = pc::dos::native_path(path);
  struct stat old {};
  const bool exists = ::stat(native.c_str(), &old) == 0;
  // A file that may not be written stays as it is.
  if (exists && ::access(native.c_str(), W_OK) != 0) return false;
  const std::string target = exists ? replaced_file(native) : native;

  std::string bytes;
  for (const char* option : {packet_dir, delete_after, editor_cmd}) {
    append_text_mode(bytes, option);
    append_text_mode(bytes, "\n");
  }
  TempFile tmp(target);
  if (!tmp.ok()) return false;
  if (!tmp.set_mode(exists ? (old.st_mode & 07777) : new_file_mode())) return false;
  if (!tmp.write_all(bytes)) return false;
  if (!tmp.commit(target)) return false;
  sync_directory_of(target);
  return true;
}

void options_screen(const char* config_path, OptionText packet_dir, OptionText editor_cmd,
                    OptionText delete_after) {
  constexpr std::uint8_t kPrompt = 0x0F;
  constexpr int kEsc = 27;
  std::array<char, kOptionSize> dir{}, answer{}, editor{};
  int last_key = 0;

  show_mouse(2);
  screen_panel(0, 5, 79, 15, " CONFIGURATION OPTIONS ", "  Press ESC Key or Click Mouse To Exit ",
               0x01, 0x04, 0x04);
  show_mouse(1);
  screen_centre("Defining New Options COMPLETELY overwrites previous definitions.", 6, 0x1F);
  screen_puts("Directory Where Your Mail Packets Reside: (Blank For Current Directory)", 1, 8,
              kPrompt);
  screen_puts("Remember To Add Trailing Backslash. (EXAMPLE: C:\\PACKETS\\ )", 1, 9, kPrompt);

  // Each answer is asked for in turn; ESC or a click at any prompt ends
  // the screen with what was committed so far.
  const auto ask = [&] {
    cursor_to(1, 10);
    input_line(70, dir, 10, last_key);
    if (last_key == kEsc) return;
    screen_puts("Delete Packet After Reading? (Y/N)", 1, 11, kPrompt);
    cursor_to(1, 12);
    input_line(1, answer, 12, last_key);
    if (last_key == kEsc) return;
    screen_puts("Text Editor Command-Line. Put %1 Where MESSAGE.TXT Should Be Substituted ", 1,
                13, kPrompt);
    cursor_to(1, 14);
    input_line(70, editor, 14, last_key);
    copy_text(editor_cmd, editor.data());
    if (last_key == kEsc) return;

    copy_text(packet_dir, dir.data());
    delete_after[0] = answer[0];
    delete_after[1] = '\0';
    // A file that cannot be written shows nothing: the options hold in
    // memory for the rest of the run.
    write_config(config_path, packet_dir.data(), delete_after.data(), editor_cmd.data());
  };
  ask();

  show_mouse(2);
  screen_clear(0, 5, 79, 15);
  show_mouse(1);
  cursor_to(1, 25);
}
