// The caller's progress callback during one extraction: told how far it got,
// and asked whether to go on. Once it says no, the answer stays no.
#pragma once
#include <cstdint>

#include "platform/extract/extract.hpp"

namespace pc::extract {

inline constexpr const char* kCancelled = "extraction cancelled";

class Monitor {
 public:
  explicit Monitor(const ProgressFn& fn) : fn_(fn) {}

  void wrote(std::uint64_t bytes) { progress_.bytes += bytes; }
  void entry_read() { ++progress_.entries; }

  // False when the caller cancelled, now or before.
  bool keep_going() {
    if (!cancelled_ && fn_ && !fn_(progress_)) cancelled_ = true;
    return !cancelled_;
  }
  bool cancelled() const { return cancelled_; }

 private:
  const ProgressFn& fn_;
  Progress progress_;
  bool cancelled_ = false;
};

}  // namespace pc::extract
