// Files that must be plain files of the user's: opened without following a
// symbolic link and without waiting on a FIFO, then checked to be regular.
// For the work file and the response file, which nothing but this program
// should ever make anything else.
#pragma once
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace pc {

class RegularFile {
 public:
  enum class Mode {
    Read,       // an existing file
    Append,     // read and append; made when missing
    CreateNew,  // made here and now: fails when the name is taken at all
  };
  // Whether a symbolic link at the path is followed (Read only; the other
  // modes never follow one).
  enum class Links { Refuse, Follow };

  RegularFile() = default;
  ~RegularFile();
  RegularFile(RegularFile&& other) noexcept;
  RegularFile& operator=(RegularFile&& other) noexcept;
  RegularFile(const RegularFile&) = delete;
  RegularFile& operator=(const RegularFile&) = delete;

  // Opens the file (a backslash separates as on DOS). On failure the file
  // is not open and error() says why: the system's reason, or "NAME is a
  // link" / "NAME is not a file" with NAME the path's last part.
  static RegularFile open(const std::string& path, Mode mode, Links links = Links::Refuse);

  bool is_open() const { return fd_ >= 0; }
  const std::string& error() const { return error_; }

  // The whole file from its start; false on a read error (errno set).
  bool read_all(std::vector<std::uint8_t>& out);
  // All bytes at the end (Append) or the position; false on an error.
  bool write_all(std::span<const std::uint8_t> bytes);
  std::int64_t length() const;
  bool truncate(std::int64_t length);
  bool sync();

 private:
  int fd_ = -1;
  std::string error_;
};

// The last part of a path, for messages.
std::string base_name(const std::string& path);

}  // namespace pc
