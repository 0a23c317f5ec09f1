// A small tmpfs mounted over a directory for the length of a test: a disk
// that fills up or turns read-only on demand. Mounting needs the right to
// mount; without it mounted() is false and error() says why.
#pragma once
#include <filesystem>
#include <string>

namespace hostile {

class ScratchMount {
 public:
  // Mounts a tmpfs with the options (for example "size=64k") on dir, which
  // must exist.
  ScratchMount(std::filesystem::path dir, const std::string& options);
  ~ScratchMount();  // unmounts
  ScratchMount(const ScratchMount&) = delete;
  ScratchMount& operator=(const ScratchMount&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& error() const { return error_; }

  // Remounts read-only; false (with error()) when that fails.
  bool make_read_only();
  // Writes a file of filler until the file system is full; the bytes written.
  std::size_t fill(const std::string& name);

 private:
  std::filesystem::path dir_;
  std::string options_;
  bool mounted_ = false;
  std::string error_;
};

}  // namespace hostile
