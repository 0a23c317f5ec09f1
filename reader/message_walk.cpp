// Walking the headers of a message file in memory.
#include "reader/message_walk.hpp"

#include <algorithm>
#include <array>
#include <charconv>

#include "reader/format/packet_names.hpp"
#include "reader/format/plain_text.hpp"

namespace {

// The headers lie at places only the header before tells, and each one
// read would wait for memory; so the walk asks for every line of the file
// a little ahead of it in order, and the processor streams the file in.
// Of a long body only the end is asked for.
constexpr std::size_t kLine = 64, kAhead = 256, kMostBehind = 4096;

void ask_ahead(std::span<const std::uint8_t> file, std::size_t& asked, std::size_t next) {
  const std::size_t from = std::max(asked, next - std::min(next, kMostBehind));
  const std::size_t to = std::min(file.size(), next + kAhead);
  for (std::size_t q = from; q < to; q += kLine) __builtin_prefetch(file.data() + q);
  asked = std::max(asked, to);
}

std::string torn_message(const MessageRecord& m, std::size_t number) {
  const msg_header& h = m.header;
  // Made in one string with room for it all.
  const std::string sub = field_text(h.sub_name);
  std::string why;
  why.reserve(sizeof kMessageFile + sub.size() + 128);
  const auto put = [&](auto v) {
    std::array<char, 24> digits;
    why.append(digits.data(), std::to_chars(digits.data(), digits.data() + digits.size(), v).ptr);
  };
  why += kMessageFile;
  why += " ends inside message ";
  put(number);
  why += " (";
  why += sub;
  why += ' ';
  put(h.msg_number);
  why += '/';
  put(h.msg_count);
  why += "): ";
  put(m.body.size());
  why += " of ";
  put(h.body_length);
  why += " bytes of its text";
  return why;
}

}  // namespace

MessageRecord message_at(std::span<const std::uint8_t> file, std::size_t at) {
  MessageRecord m{decode_header(file.subspan(at).first<kHeaderBytes>()), {}};
  const std::span<const std::uint8_t> rest = file.subspan(at + kHeaderBytes);
  m.body = rest.first(std::min<std::size_t>(rest.size(), m.header.body_length));
  return m;
}

std::optional<std::string> walk_messages(std::span<const std::uint8_t> file,
                                         const std::function<void(std::size_t)>& found) {
  std::size_t pos = 0, count = 0, asked = 0;
  while (pos < file.size()) {
    if (file.size() - pos < static_cast<std::size_t>(kHeaderBytes)) {
      return std::string(kMessageFile) + " ends inside the header of message " +
             std::to_string(count + 1) + " at byte " + std::to_string(pos);
    }
    found(pos);
    ++count;
    const std::uint32_t length = body_length_of(file.subspan(pos).first<kHeaderBytes>());
    const std::size_t body_at = pos + kHeaderBytes;
    if (file.size() - body_at < length) return torn_message(message_at(file, pos), count);
    pos = body_at + length;
    ask_ahead(file, asked, pos);
  }
  return std::nullopt;
}

MessageWalk::MessageWalk(std::span<const std::uint8_t> file, std::size_t step, bool own_thread)
    : file_(file),
      step_(std::max<std::size_t>(step, 1)),
      most_(file.size() / kHeaderBytes + 1),
      at_(std::make_unique_for_overwrite<std::size_t[]>(most_)),
      released_(std::make_unique<std::atomic<std::uint32_t>[]>(steps(most_))) {
  if (own_thread) {
    thread_ = std::jthread([this] { walk(); });
  } else {
    walk();
  }
}

std::size_t MessageWalk::steps(std::size_t messages) const {
  return (messages + step_ - 1) / step_;
}

void MessageWalk::release(std::size_t k) {
  released_[k].store(1, std::memory_order_release);
  released_[k].notify_all();
}

void MessageWalk::walk() {
  // The callback refers to this and one local: small enough for the
  // function to hold in place.
  struct Count {
    std::size_t found, step_end;
  } count{0, step_};
  torn_ = walk_messages(file_, [this, &count](std::size_t at) {
    at_[count.found++] = at;
    if (count.found == count.step_end) {
      release(count.found / step_ - 1);
      count.step_end += step_;
    }
  });
  const std::size_t found = count.found;
  found_ = found;
  ended_.store(1, std::memory_order_release);
  ended_.notify_all();
  for (std::size_t k = found / step_; k < steps(most_); ++k) release(k);
}

std::size_t MessageWalk::wait_for_step(std::size_t k) const {
  if (k < steps(most_)) {
    released_[k].wait(0, std::memory_order_acquire);
    if (ended_.load(std::memory_order_acquire) == 0) return (k + 1) * step_;
  }
  ended_.wait(0, std::memory_order_acquire);
  return std::min(found_, (k + 1) * step_);
}

std::optional<std::string> MessageWalk::torn() const {
  ended_.wait(0, std::memory_order_acquire);
  return torn_;
}
