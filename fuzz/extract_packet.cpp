// Arbitrary bytes extracted as a packet, into a directory of their own that
// already holds files of the user's, with the reader's protected names.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/fresh_pc.hpp"
#include "fuzz/scratch_dir.hpp"
#include "platform/extract/extract.hpp"
#include "platform/extract/extract_names.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxPacketBytes = 256 * 1024;

pc::extract::Limits small_limits() {
  pc::extract::Limits l;
  l.max_total_bytes = 4 * 1024 * 1024;
  l.max_entries = 200;
  return l;
}

// The names the reader keeps from a packet, and its one work file.
pc::extract::Options reader_options() {
  return {.protected_names = {"q.cfg", "*.rsp", "*.qz*", "message.txt", "message.???"},
          .work_file = "tidepost.msg"};
}

// Files of the user's in the destination before the packet: one protected
// by name, one only by being there.
struct UserFile {
  const char* name;
  std::string_view text;
};
constexpr UserFile kUserFiles[] = {
    {"q.cfg", "editor=vi %1\n"},
    {"notes.txt", "the user's own notes\n"},
};

bool is_user_file(const std::string& name) {
  for (const UserFile& f : kUserFiles) {
    if (name == f.name) return true;
  }
  return false;
}

std::string text_of(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

// Only regular files with plain names, directly in the destination, none
// protected, every one the result lists there, and the user's files as
// they were.
void check_destination(const fs::path& dest, const pc::extract::Result& r) {
  const pc::extract::Options options = reader_options();
  std::uintmax_t bytes = 0;
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dest)) {
    if (!entry.is_regular_file() || entry.is_symlink()) std::abort();
    const std::string name = entry.path().filename().string();
    if (is_user_file(name)) continue;
    if (!pc::extract::protected_refusal(name, options.protected_names).empty()) std::abort();
    bytes += entry.file_size();
    ++files;
  }
  for (const UserFile& f : kUserFiles) {
    if (text_of(dest / f.name) != f.text) std::abort();
  }
  if (bytes > small_limits().max_total_bytes) std::abort();
  if (files != r.files.size()) std::abort();
  for (const std::string& name : r.files) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
      std::abort();
    }
    if (is_user_file(name)) std::abort();
    if (!fs::is_regular_file(fs::symlink_status(dest / name))) std::abort();
  }
  if (r.ok && (r.files.empty() || !r.reason.empty())) std::abort();
  if (!r.ok && r.reason.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxPacketBytes) return 0;
  const fuzz::FreshPc pc;
  fuzz::write_scratch_file("packet.qz1", std::span(data, size));
  const fs::path dest = fuzz::scratch_dir() / "out";
  fs::create_directory(dest);
  for (const UserFile& f : kUserFiles) {
    std::ofstream(dest / f.name, std::ios::binary) << f.text;
  }
  const pc::extract::Result r = pc::extract::packet(
      (fuzz::scratch_dir() / "packet.qz1").string(), dest.string(), small_limits(), reader_options());
  check_destination(dest, r);
  // Nothing was written beside the destination.
  for (const auto& entry : fs::directory_iterator(fuzz::scratch_dir())) {
    const std::string name = entry.path().filename().string();
    if (name != "out" && name != "packet.qz1") std::abort();
  }
  return 0;
}
