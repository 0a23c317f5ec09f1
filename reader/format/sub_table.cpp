// The sub table: one pass over the headers, ahead on a thread for a large file.
#include "reader/format/sub_table.hpp"

#include <signal.h>

#include <cstring>

#include "reader/format/header_walk.hpp"
#include "reader/format/msg_header.hpp"

namespace {

// The remembered name keeps 79 bytes, as the lists' text buffers do.
constexpr std::size_t kRememberedBytes = 79;

// Blocks every signal on the calling thread while it lives, so that a thread
// started meanwhile leaves the program's signals to the main thread.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t all;
    sigfillset(&all);
    pthread_sigmask(SIG_SETMASK, &all, &old_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t old_;
};

}  // namespace

SubTable SubTable::read(const pc::File& file, std::stop_token stop) {
  SubTable table;
  char remembered[kRememberedBytes + 1] = " ";
  msg_header h{};
  HeaderWalk walk(file, 0);
  std::uint32_t headers = 0;
  for (std::int64_t at = walk.position(); walk.next(h); at = walk.position()) {
    if (std::strncmp(h.sub_name, remembered, std::strlen(h.sub_name)) != 0) {
      std::strncpy(remembered, h.sub_name, kRememberedBytes);
      table.subs_.push_back({at, h.sub_name});
    }
    if ((++headers & 1023) == 0 && stop.stop_requested()) break;
  }
  return table;
}

PendingSubTable::PendingSubTable(const pc::File& file, std::int64_t read_ahead_from) : file_(file) {
  if (file.length() < read_ahead_from) return;
  const SignalsBlocked blocked;
  pass_ = std::jthread([this](std::stop_token stop) { table_ = SubTable::read(file_, stop); });
}

PendingSubTable::~PendingSubTable() = default;

const SubTable& PendingSubTable::get() {
  if (!ready_) {
    if (pass_.joinable()) {
      pass_.join();
    } else {
      table_ = SubTable::read(file_);
    }
    ready_ = true;
  }
  return table_;
}
