#include "fuzz/scratch_dir.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <system_error>
#include <vector>

namespace fuzz {
namespace {

// QUILLPAK_FUZZ_TMP when set (fuzz/smoke points it at a directory it
// removes, so that even a run that crashed leaves nothing behind); else
// memory-backed when the system has it, since runs write and sync files by
// the thousand.
std::string parent_dir() {
  const char* chosen = std::getenv("QUILLPAK_FUZZ_TMP");
  if (chosen && *chosen) return chosen;
  if (::access("/dev/shm", W_OK | X_OK) == 0) return "/dev/shm";
  const char* tmp = std::getenv("TMPDIR");
  return tmp && *tmp ? tmp : "/tmp";
}

class ScratchDir {
 public:
  ScratchDir() {
    std::string templ = parent_dir() + "/quillpak-fuzz-XXXXXX";
    if (!mkdtemp(templ.data())) {
      std::perror("mkdtemp");
      std::abort();
    }
    path_ = templ;
  }
  ~ScratchDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }

 private:
  std::filesystem::path path_;
};

}  // namespace

const std::filesystem::path& scratch_dir() {
  static ScratchDir dir;
  return dir.path();
}

InScratchDir::InScratchDir() : old_(::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC)) {
  if (old_ < 0 || ::chdir(scratch_dir().c_str()) != 0) {
    std::perror("scratch directory");
    std::abort();
  }
}

InScratchDir::~InScratchDir() {
  if (::fchdir(old_) != 0) std::perror("fchdir");
  ::close(old_);
}

void empty_scratch_dir() {
  std::error_code ec;
  std::vector<std::filesystem::path> entries;
  for (const auto& entry : std::filesystem::directory_iterator(scratch_dir(), ec)) {
    entries.push_back(entry.path());
  }
  for (const auto& path : entries) std::filesystem::remove_all(path, ec);
}

void write_scratch_file(const std::string& name, std::span<const std::uint8_t> bytes) {
  std::ofstream out(scratch_dir() / name, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  out.close();
  if (!out) {
    std::perror(name.c_str());
    std::abort();
  }
}

}  // namespace fuzz
