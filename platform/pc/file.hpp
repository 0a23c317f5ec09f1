// DOS file handles over POSIX: open, read, write, seek, close, as raw bytes;
// and the safe replacement of a whole file.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace pc {

class File {
 public:
  enum class Mode { Read, ReadWrite, Create, Append };

  File() = default;
  ~File();
  File(File&& other) noexcept;
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  // Opens a file; a backslash in the path separates as on DOS. Create makes
  // or empties it; Append creates it when missing and writes at its end.
  // A directory is no file (errno EISDIR).
  static std::optional<File> open(const std::string& path, Mode mode);
  // The same for a regular file only (a link is followed): a FIFO or a
  // device is refused (errno ENXIO) without waiting for a writer or
  // becoming the controlling terminal.
  static std::optional<File> open_regular(const std::string& path, Mode mode);

  bool is_open() const { return fd_ >= 0; }
  int fd() const { return fd_; }

  // Reads up to buf.size() bytes, fewer only at the end of the file or on an
  // error; returns the count (0 at the end, -1 on an error).
  long read(std::span<std::uint8_t> buf);
  // Writes all bytes; false on an error (the count written so far is lost).
  bool write(std::span<const std::uint8_t> bytes);
  // Moves to an absolute offset or by a relative amount; -1 on an error.
  // The offset is kept by the handle: nothing else may move the
  // descriptor's offset (pread and pwrite on fd() do not).
  std::int64_t seek(std::int64_t offset);
  std::int64_t skip(std::int64_t delta);
  std::int64_t tell() const;
  std::int64_t length() const;
  bool truncate(std::int64_t length);
  bool sync();
  void close();

 private:
  File(int fd, Mode mode) : fd_(fd), appends_(mode == Mode::Append) {}
  int fd_ = -1;
  // The offset as this handle's reads, writes and seeks left it, so that
  // tell() needs no system call; -1 when not known (after a write that
  // went to the end, or a seek that failed).
  std::int64_t at_ = 0;
  bool appends_ = false;
};

// Replaces a file's contents with bytes so that it holds the old or the new
// contents at every moment: a new file beside it, flushed to the disk and
// renamed over it. When no new file can be made there (a directory the user
// may not write) an existing file is rewritten in place instead
// (rewrite_file). An existing file keeps its mode and a symbolic link stays
// a link (its target is replaced); a new file gets the mode the umask
// allows. Only a regular file is replaced: a FIFO or a device is refused
// (ENXIO). A backslash in the path separates as on DOS. False, errno saying
// why, with the old file intact and no new file left, when the file may not
// be written or any step fails.
bool replace_file(const std::string& path, std::span<const std::uint8_t> bytes);

// Rewrites an existing regular file in place (a link is followed): the new
// bytes over the old ones, then the file cut to their length and flushed.
// A write, cut or flush that fails puts the old bytes back (they need no
// new room on the disk) and gives false, errno saying why.
bool rewrite_file(const std::string& path, std::span<const std::uint8_t> bytes);

}  // namespace pc
