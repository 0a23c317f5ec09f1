// Batches made on worker threads, taken in order.
#include "reader/ordered_batches.hpp"

#include <algorithm>
#include <condition_variable>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>
#include <vector>

namespace {

// Where a batch is made and taken from: batch i goes into slot i % ahead
// once batch i - ahead has been taken, and the text keeps its room.
struct Slot {
  std::string text;
  bool made = false;
};

}  // namespace

void in_order(unsigned workers, std::size_t ahead,
              const std::function<bool(std::size_t, std::string&)>& make,
              const std::function<void(std::string&)>& take) {
  if (workers <= 1) {
    std::string text;
    for (std::size_t i = 0;; ++i) {
      text.clear();
      if (!make(i, text)) return;
      take(text);
    }
  }
  ahead = std::max<std::size_t>(ahead, 1);
  std::mutex m;
  std::condition_variable changed;
  std::vector<Slot> slots(ahead);
  std::size_t next = 0, taken = 0;
  std::size_t end = std::numeric_limits<std::size_t>::max();  // the first batch there is not
  bool stop = false;
  std::exception_ptr failure;

  const auto work = [&] {
    for (;;) {
      std::size_t i = 0;
      {
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return stop || next >= end || next < taken + ahead; });
        if (stop || next >= end) return;
        i = next++;
      }
      // The text is made away from the slots (their strings share cache
      // lines), with the slot's room.
      Slot& slot = slots[i % ahead];
      std::string text = std::move(slot.text);
      bool made = false;
      std::exception_ptr error;
      try {
        text.clear();
        made = make(i, text);
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard lock(m);
      slot.text = std::move(text);
      if (error) {
        if (!failure) failure = error;
        stop = true;
      } else if (made) {
        slot.made = true;
      } else {
        end = std::min(end, i);
      }
      changed.notify_all();
    }
  };

  std::vector<std::jthread> pool;
  for (unsigned k = 0; k < workers; ++k) pool.emplace_back(work);
  for (std::size_t i = 0;; ++i) {
    Slot& slot = slots[i % ahead];
    {
      std::unique_lock lock(m);
      changed.wait(lock, [&] { return stop || slot.made || i >= end; });
      if (stop || !slot.made) break;
    }
    try {
      take(slot.text);
    } catch (...) {
      std::lock_guard lock(m);
      if (!failure) failure = std::current_exception();
      stop = true;
      changed.notify_all();
      break;
    }
    {
      std::lock_guard lock(m);
      slot.made = false;
      taken = i + 1;
    }
    changed.notify_all();
  }
  {
    std::lock_guard lock(m);
    stop = true;
  }
  changed.notify_all();
  pool.clear();  // joins
  if (failure) std::rethrow_exception(failure);
}
