// What must not outlive the program when a signal ends it: temporary files
// and directories (a directory descriptor and a name in it) and one child
// process group. A signal handler calls run_exit_cleanup() before it lets the
// signal end the program.
//
// Fixed-size tables, no allocation: adding, dropping and the clean-up itself
// are async-signal-safe with regard to each other (a handler may run between
// any two steps of an add or a drop). Every descriptor given must stay open
// until its entry is dropped.
#pragma once
#include <sys/types.h>

#include <cstddef>
#include <string_view>

namespace pc {

enum class CleanupKind { file, directory };

inline constexpr std::size_t kCleanupSlots = 512;
inline constexpr std::size_t kCleanupNameBytes = 255;

// Registers dir_fd/name for removal; a slot number, or -1 when the table is
// full or the name is empty or too long.
int add_cleanup_path(int dir_fd, std::string_view name, CleanupKind kind);
// Forgets a slot (the path was removed or kept); -1 is ignored.
void drop_cleanup_path(int slot);

// The process group of a running child (its leader's pid), killed by the
// clean-up; 0 forgets it.
void set_cleanup_child_group(pid_t group);

// Kills the child's group, then removes the registered files, then the
// directories (empty by then). Only kill and unlinkat: async-signal-safe.
// Every entry is forgotten, so a second call does nothing.
void run_exit_cleanup();

// A registration that drops itself.
class CleanupPath {
 public:
  CleanupPath() = default;
  CleanupPath(int dir_fd, std::string_view name, CleanupKind kind)
      : slot_(add_cleanup_path(dir_fd, name, kind)) {}
  CleanupPath(CleanupPath&& other) noexcept : slot_(other.slot_) { other.slot_ = -1; }
  CleanupPath& operator=(CleanupPath&& other) noexcept {
    if (this != &other) {
      drop_cleanup_path(slot_);
      slot_ = other.slot_;
      other.slot_ = -1;
    }
    return *this;
  }
  CleanupPath(const CleanupPath&) = delete;
  CleanupPath& operator=(const CleanupPath&) = delete;
  ~CleanupPath() { drop_cleanup_path(slot_); }

  void drop() {
    drop_cleanup_path(slot_);
    slot_ = -1;
  }

 private:
  int slot_ = -1;
};

}  // namespace pc
