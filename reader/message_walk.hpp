// The records of a message file held in memory, each a header and the body
// after it: where each one lies, found by walking the headers from the
// first, and what ends the walk before the file ends. The export walks on a
// thread of its own while the messages found so far are converted.
#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <thread>

#include "reader/format/msg_header.hpp"

struct MessageRecord {
  msg_header header;
  std::span<const std::uint8_t> body;  // cut short where the file ends
};

// The message whose header lies at `at` (a whole header there).
MessageRecord message_at(std::span<const std::uint8_t> file, std::size_t at);

// found(at) for where each message's header lies, in order, the one cut
// short included; then why the file ends inside a message or a header, or
// nothing when the records end with it.
std::optional<std::string> walk_messages(std::span<const std::uint8_t> file,
                                         const std::function<void(std::size_t)>& found);

// walk_messages on a thread of its own, started here, which makes the
// messages found known a step of `step` messages at a time (step k holds
// messages k * step to (k + 1) * step - 1); the file stays where it is
// while this lives. With own_thread false the walk is done here, before
// the constructor returns (for a small file a thread costs more than it
// saves).
class MessageWalk {
 public:
  MessageWalk(std::span<const std::uint8_t> file, std::size_t step, bool own_thread = true);
  MessageWalk(const MessageWalk&) = delete;
  MessageWalk& operator=(const MessageWalk&) = delete;
  ~MessageWalk() = default;  // waits for the walk to end

  // Waits until the messages of step k are found or the walk has ended:
  // how many messages there are before the end of step k.
  std::size_t wait_for_step(std::size_t k) const;
  // Where the header of message i lies, once wait_for_step has counted it.
  std::size_t at(std::size_t i) const { return at_[i]; }
  // Waits for the walk to end: why the file ends inside a message, or
  // nothing.
  std::optional<std::string> torn() const;

 private:
  void walk();
  std::size_t steps(std::size_t messages) const;  // the steps that many messages fill
  // The walk has gone past step k, or ended: its waiter goes on.
  void release(std::size_t k);

  std::span<const std::uint8_t> file_;
  std::size_t step_;
  std::size_t most_;  // the most headers the file can hold
  std::unique_ptr<std::size_t[]> at_;
  // One for each step the file can hold, set once the step is found or the
  // walk has ended: each waiter waits on its own.
  std::unique_ptr<std::atomic<std::uint32_t>[]> released_;
  std::atomic<std::uint32_t> ended_{0};
  std::size_t found_ = 0;  // the messages there are, once ended_
  std::optional<std::string> torn_;
  std::jthread thread_;  // last: it starts once the rest is there; none when walked here
};
