#include "support/typing_presenter.hpp"

#include "platform/pc/keyboard.hpp"

namespace testing_pc {

TypingPresenter::TypingPresenter() : previous_(&pc::presenter()) { pc::set_presenter(this); }

TypingPresenter::~TypingPresenter() { pc::set_presenter(previous_); }

TypingPresenter& TypingPresenter::type_when(std::function<bool()> when, std::uint16_t key) {
  pending_.push_back({std::move(when), key});
  return *this;
}

bool TypingPresenter::pump(int timeout_ms) {
  if (timeout_ms != 0 || pending_.empty() || !pending_.front().when()) {
    return HeadlessPresenter::pump(timeout_ms);
  }
  pc::keyboard::push(pending_.front().key);
  pending_.erase(pending_.begin());
  return true;
}

}  // namespace testing_pc
