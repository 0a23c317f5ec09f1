// Arbitrary bytes extracted as a packet, into a directory of their own.
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <span>
#include <string>

#include "fuzz/fresh_pc.hpp"
#include "fuzz/scratch_dir.hpp"
#include "platform/extract/extract.hpp"

namespace {

namespace fs = std::filesystem;

constexpr std::size_t kMaxPacketBytes = 256 * 1024;

pc::extract::Limits small_limits() {
  pc::extract::Limits l;
  l.max_total_bytes = 4 * 1024 * 1024;
  l.max_entries = 200;
  return l;
}

// Only regular files with plain names, directly in the destination, and
// every one the result lists is there.
void check_destination(const fs::path& dest, const pc::extract::Result& r) {
  std::uintmax_t bytes = 0;
  std::size_t files = 0;
  for (const auto& entry : fs::directory_iterator(dest)) {
    if (!entry.is_regular_file() || entry.is_symlink()) std::abort();
    bytes += entry.file_size();
    ++files;
  }
  if (bytes > small_limits().max_total_bytes) std::abort();
  if (files != r.files.size()) std::abort();
  for (const std::string& name : r.files) {
    if (name.empty() || name.find('/') != std::string::npos || name == "." || name == "..") {
      std::abort();
    }
    if (!fs::is_regular_file(fs::symlink_status(dest / name))) std::abort();
  }
  if (r.ok && (r.files.empty() || !r.reason.empty())) std::abort();
  if (!r.ok && r.reason.empty()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size > kMaxPacketBytes) return 0;
  fuzz::fresh_pc();
  fuzz::write_scratch_file("packet.qz1", std::span(data, size));
  const fs::path dest = fuzz::scratch_dir() / "out";
  fs::create_directory(dest);
  const pc::extract::Result r =
      pc::extract::packet((fuzz::scratch_dir() / "packet.qz1").string(), dest.string(), small_limits());
  check_destination(dest, r);
  // Nothing was written beside the destination.
  for (const auto& entry : fs::directory_iterator(fuzz::scratch_dir())) {
    const std::string name = entry.path().filename().string();
    if (name != "out" && name != "packet.qz1") std::abort();
  }
  return 0;
}
