// The scripted presenter, with keys that the person types while the program
// works between two waits (a long extraction or rendering): each goes into
// the keyboard queue at the first bare poll at which its condition holds.
// Installed while it lives, the fixture's presenter put back after.
#pragma once
#include <cstdint>
#include <functional>
#include <vector>

#include "platform/pc/headless.hpp"

namespace testing_pc {

class TypingPresenter : public pc::HeadlessPresenter {
 public:
  TypingPresenter();
  ~TypingPresenter() override;
  TypingPresenter(const TypingPresenter&) = delete;
  TypingPresenter& operator=(const TypingPresenter&) = delete;

  TypingPresenter& type_when(std::function<bool()> when, std::uint16_t key);
  // Keys still waiting for their condition.
  std::size_t untyped() const { return pending_.size(); }

  bool pump(int timeout_ms) override;

 private:
  struct Typed {
    std::function<bool()> when;
    std::uint16_t key;
  };
  std::vector<Typed> pending_;
  pc::Presenter* previous_;
};

}  // namespace testing_pc
