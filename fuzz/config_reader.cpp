// The configuration file's reader over any bytes, and a round trip of what
// it read through the writer.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/fresh_pc.hpp"
#include "fuzz/scratch_dir.hpp"
#include "reader/config.hpp"

namespace {

constexpr std::size_t kMaxFileBytes = 4096;

struct Options {
  char packet_dir[kOptionSize];
  char editor_cmd[kOptionSize];
  char delete_after[kOptionSize];

  Options() {
    std::strcpy(packet_dir, "C:\\PACKETS\n");
    std::strcpy(editor_cmd, "EDIT %1\n");
    std::strcpy(delete_after, "N\n");
  }
  void read(const char* path) { read_config(path, packet_dir, editor_cmd, delete_after); }
  bool operator==(const Options& o) const {
    return std::strcmp(packet_dir, o.packet_dir) == 0 && std::strcmp(editor_cmd, o.editor_cmd) == 0 &&
           std::strcmp(delete_after, o.delete_after) == 0;
  }
};

// An option as read: a NUL inside its buffer, at most 79 characters, no CR
// or Ctrl-Z, a line feed only at its end.
void check_option(const char* option) {
  const void* nul = std::memchr(option, '\0', kOptionSize);
  if (!nul) std::abort();
  const std::string_view text(option, static_cast<const char*>(nul) - option);
  if (text.size() > kOptionSize - 1) std::abort();
  if (text.find_first_of("\r\x1a") != std::string_view::npos) std::abort();
  const std::size_t lf = text.find('\n');
  if (lf != std::string_view::npos && lf + 1 != text.size()) std::abort();
}

// A line that ended with its line feed (and held no NUL).
bool whole_line(const char* option) {
  const std::size_t n = std::strlen(option);
  return n > 0 && option[n - 1] == '\n';
}

// The option as the writer takes it: the text without its line feed.
std::string text_of(const char* option) { return std::string(option, std::strlen(option) - 1); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxFileBytes) return 0;
  fuzz::fresh_pc();
  fuzz::write_scratch_file("quillpak.cfg", std::span(data, size));
  const std::string path = (fuzz::scratch_dir() / "quillpak.cfg").string();
  const std::string again_path = (fuzz::scratch_dir() / "again.cfg").string();
  Options read;
  read.read(path.c_str());
  for (const char* option : {read.packet_dir, read.editor_cmd, read.delete_after}) check_option(option);

  // Whole lines, written back as texts, read back as they were.
  if (!whole_line(read.packet_dir) || !whole_line(read.editor_cmd) || !whole_line(read.delete_after)) {
    return 0;
  }
  if (!write_config(again_path, text_of(read.packet_dir).c_str(), text_of(read.delete_after).c_str(),
                    text_of(read.editor_cmd).c_str())) {
    std::abort();
  }
  Options again;
  again.read(again_path.c_str());
  if (!(again == read)) std::abort();
  return 0;
}
