// A temporary directory of a test's own, made fresh and removed with all it
// holds (even what the test made unwritable).
#pragma once
#include <filesystem>
#include <string_view>

namespace testing_pc {

class ScratchDir {
 public:
  // A new directory named after tag under the system's temporary directory.
  explicit ScratchDir(std::string_view tag = "quillpak");
  ~ScratchDir();
  ScratchDir(const ScratchDir&) = delete;
  ScratchDir& operator=(const ScratchDir&) = delete;

  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::filesystem::path& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

}  // namespace testing_pc
