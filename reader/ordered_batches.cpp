// Batches made on worker threads, taken in order.
#include "reader/ordered_batches.hpp"

#include <condition_variable>
#include <exception>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

void in_order(std::size_t count, unsigned workers, std::size_t ahead,
              const std::function<std::string(std::size_t)>& make,
              const std::function<void(std::string&)>& take) {
  if (workers <= 1 || count <= 1) {
    for (std::size_t i = 0; i < count; ++i) {
      std::string text = make(i);
      take(text);
    }
    return;
  }
  std::mutex m;
  std::condition_variable changed;
  std::vector<std::optional<std::string>> done(count);
  std::size_t next = 0, taken = 0;
  bool stop = false;
  std::exception_ptr failure;

  const auto work = [&] {
    for (;;) {
      std::size_t i = 0;
      {
        std::unique_lock lock(m);
        changed.wait(lock, [&] { return stop || next >= count || next < taken + ahead; });
        if (stop || next >= count) return;
        i = next++;
      }
      std::optional<std::string> text;
      std::exception_ptr error;
      try {
        text = make(i);
      } catch (...) {
        error = std::current_exception();
      }
      std::lock_guard lock(m);
      if (error) {
        if (!failure) failure = error;
        stop = true;
      } else {
        done[i] = std::move(text);
      }
      changed.notify_all();
    }
  };

  std::vector<std::jthread> pool;
  for (unsigned k = 0; k < workers; ++k) pool.emplace_back(work);
  for (std::size_t i = 0; i < count; ++i) {
    std::string text;
    {
      std::unique_lock lock(m);
      changed.wait(lock, [&] { return stop || done[i].has_value(); });
      if (stop) break;
      text = std::move(*done[i]);
      done[i].reset();
      taken = i + 1;
    }
    changed.notify_all();
    try {
      take(text);
    } catch (...) {
      std::lock_guard lock(m);
      if (!failure) failure = std::current_exception();
      stop = true;
      changed.notify_all();
      break;
    }
  }
  {
    std::lock_guard lock(m);
    stop = true;
  }
  changed.notify_all();
  pool.clear();  // joins
  if (failure) std::rethrow_exception(failure);
}
