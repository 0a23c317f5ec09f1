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
#include "reader/options_screen.hpp"

namespace {

constexpr std::size_t kMaxFileBytes = 4096;

// The options before the file is read: each line the file lacks keeps its
// text.
Options preset() {
  Options o;
  set_text(o.packet_dir, "C:\\PACKETS\n");
  set_text(o.editor_cmd, "EDIT %1\n");
  set_text(o.delete_after, "N\n");
  return o;
}

bool same(const Options& a, const Options& b) {
  return std::strcmp(a.packet_dir.data(), b.packet_dir.data()) == 0 &&
         std::strcmp(a.editor_cmd.data(), b.editor_cmd.data()) == 0 &&
         std::strcmp(a.delete_after.data(), b.delete_after.data()) == 0;
}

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
std::string_view text_of(const char* option) { return {option, std::strlen(option) - 1}; }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxFileBytes) return 0;
  const fuzz::FreshPc pc;
  // The file read is only ever written here: kept from run to run and given
  // each input in place. The one written back is made afresh every run.
  static fuzz::KeptFile file("quillpak.cfg");
  file.hold(std::span(data, size));
  static const std::string again_path = (fuzz::scratch_dir() / "again.cfg").string();
  Options read = preset();
  read_config(file.path().c_str(), read);
  const char* texts[] = {read.packet_dir.data(), read.editor_cmd.data(), read.delete_after.data()};
  for (const char* option : texts) check_option(option);

  // Whole lines, written back as texts, read back as they were.
  if (!whole_line(texts[0]) || !whole_line(texts[1]) || !whole_line(texts[2])) return 0;
  Options written;
  set_text(written.packet_dir, text_of(texts[0]));
  set_text(written.editor_cmd, text_of(texts[1]));
  set_text(written.delete_after, text_of(texts[2]));
  if (!write_config(again_path, written)) std::abort();
  Options again = preset();
  read_config(again_path.c_str(), again);
  if (!same(again, read)) std::abort();
  return 0;
}
