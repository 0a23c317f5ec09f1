// The temporaries of an extraction in its destination: files being written
// (".quillpak-<16 hex>.part") and the unzip fallback's private directory
// (".quillpak-unzip-<12 hex>"). Each is held under an exclusive flock by the
// extraction that made it, for as long as it exists, and registered for the
// exit clean-up. A temporary whose lock can be taken belongs to no running
// extraction: the sweep removes it.
#pragma once
#include <sys/stat.h>

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "platform/extract/extract_fd.hpp"
#include "platform/pc/exit_cleanup.hpp"

namespace pc::extract {

enum class TempKind { file, directory };

class Temporary {
 public:
  // Makes a fresh one in the directory open as dir_fd: a file open for
  // writing (mode 0644 less the umask) or a directory of mode 0700. errno
  // says why not.
  static std::optional<Temporary> make(int dir_fd, TempKind kind);

  Temporary(Temporary&& other) noexcept;
  Temporary& operator=(Temporary&&) = delete;
  Temporary(const Temporary&) = delete;
  Temporary& operator=(const Temporary&) = delete;
  // Removes it (a directory with all it holds) unless it was renamed away.
  ~Temporary();

  int fd() const { return fd_.get(); }
  const std::string& name() const { return name_; }
  // The file's device and inode, as seen when it was made (a rename keeps
  // them).
  dev_t dev() const { return dev_; }
  ino_t ino() const { return ino_; }

  // The file was renamed into place: nothing is left to remove.
  void renamed();
  // Closes the descriptor (and so gives up the lock); false when close
  // reported a late write error.
  bool close() { return fd_.close(); }

 private:
  Temporary(int dir_fd, TempKind kind, Fd fd, std::string name, const struct stat& st);

  int dir_fd_;
  TempKind kind_;
  Fd fd_;
  std::string name_;
  dev_t dev_;
  ino_t ino_;
  CleanupPath cleanup_;
};

// Whether name has the form of one of our temporaries.
std::optional<TempKind> temporary_kind(std::string_view name);

// Removes the directory name in dir_fd and everything under it, never
// following a link.
void remove_tree_at(int dir_fd, const char* name);

// Removes the temporaries in the directory open as dir_fd that no running
// extraction holds; how many were removed. Lists the directory through
// dir_fd, which moves its offset.
std::size_t sweep_temporaries(int dir_fd);

}  // namespace pc::extract
