// A private directory for the files of fuzz runs, made once per process and
// removed when it ends.
#pragma once
#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <vector>

namespace fuzz {

// The directory (made on the first call).
const std::filesystem::path& scratch_dir();

// The current directory is the scratch directory while this lives (the
// program writes its work files there), and the one the process started in
// again afterwards, so that libFuzzer's relative paths keep their meaning
// between runs.
class InScratchDir {
 public:
  InScratchDir();
  ~InScratchDir();
  InScratchDir(const InScratchDir&) = delete;
  InScratchDir& operator=(const InScratchDir&) = delete;

 private:
  int old_ = -1;
};

// The names in the directory open as dir_fd but "." and "..", read straight
// from the kernel (no DIR and its 32 KiB buffer per listing).
std::vector<std::string> names_in(int dir_fd);

// The same, read from the start of the directory open as fd (which moves
// its offset): for a directory the caller keeps open.
std::vector<std::string> names_from_start(int fd);

// The same into names, whose storage is kept from one call to the next.
void names_from_start(int fd, std::vector<std::string>& names);

// A name in the scratch directory that the harness keeps from one run to the
// next and checks itself: emptying the directory leaves it.
void keep_in_scratch_dir(const std::string& name);

// Removes everything inside the directory but the kept names, so each run
// starts empty.
void empty_scratch_dir();

// Writes bytes to a file of that name in the directory; aborts when it
// cannot (the run would test nothing).
void write_scratch_file(const std::string& name, std::span<const std::uint8_t> bytes);

// A file in the directory that only the harness writes and the code under
// test only reads: opened once, kept when the directory is emptied, and
// given each run's bytes in place (the same name and bytes as a fresh file,
// without a create and unlink per run).
class KeptFile {
 public:
  explicit KeptFile(const std::string& name);
  ~KeptFile();
  KeptFile(const KeptFile&) = delete;
  KeptFile& operator=(const KeptFile&) = delete;

  // The file holds exactly these bytes; aborts when it cannot.
  void hold(std::span<const std::uint8_t> bytes);
  const std::string& path() const { return path_; }

 private:
  std::string path_;
  int fd_ = -1;
  std::size_t size_ = 0;  // the file's length (made empty)
};

}  // namespace fuzz
