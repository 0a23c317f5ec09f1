// The exit clean-up tables. A slot is free, being filled, or ready; only
// ready slots are acted on, and a state is one lock-free atomic word, so a
// handler that interrupts an add or a drop sees either the old entry or the
// new one whole.
#include "platform/pc/exit_cleanup.hpp"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <atomic>

namespace pc {
namespace {

enum State : int { kFree = 0, kFilling = 1, kReady = 2 };

// All zeros when free, so that the table is in .bss: pages never used are
// never mapped, not even by the scan at exit.
struct Slot {
  std::atomic<int> state{kFree};
  int dir_fd = 0;
  CleanupKind kind = CleanupKind::file;
  char name[kCleanupNameBytes + 1] = {};
};

std::array<Slot, kCleanupSlots> slots;
std::atomic<pid_t> child_group{0};

static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<pid_t>::is_always_lock_free);

void remove_ready(CleanupKind kind) {
  for (Slot& s : slots) {
    int expected = kReady;
    if (s.kind != kind || !s.state.compare_exchange_strong(expected, kFilling)) continue;
    unlinkat(s.dir_fd, s.name, kind == CleanupKind::directory ? AT_REMOVEDIR : 0);
    s.state.store(kFree);
  }
}

}  // namespace

int add_cleanup_path(int dir_fd, std::string_view name, CleanupKind kind) {
  if (name.empty() || name.size() > kCleanupNameBytes) return -1;
  for (std::size_t i = 0; i < slots.size(); ++i) {
    Slot& s = slots[i];
    int expected = kFree;
    if (!s.state.compare_exchange_strong(expected, kFilling)) continue;
    s.dir_fd = dir_fd;
    s.kind = kind;
    name.copy(s.name, name.size());
    s.name[name.size()] = '\0';
    s.state.store(kReady);
    return static_cast<int>(i);
  }
  return -1;
}

void drop_cleanup_path(int slot) {
  if (slot < 0 || static_cast<std::size_t>(slot) >= slots.size()) return;
  slots[static_cast<std::size_t>(slot)].state.store(kFree);
}

void set_cleanup_child_group(pid_t group) { child_group.store(group); }

void run_exit_cleanup() {
  const int saved = errno;
  if (const pid_t group = child_group.exchange(0); group > 0) {
    kill(-group, SIGKILL);
    kill(group, SIGKILL);  // not yet a group leader
  }
  remove_ready(CleanupKind::file);
  remove_ready(CleanupKind::directory);
  errno = saved;
}

}  // namespace pc
