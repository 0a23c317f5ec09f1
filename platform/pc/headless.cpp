// The scripted presenter for tests.
#include "platform/pc/headless.hpp"

#include "platform/pc/keyboard.hpp"
#include "platform/pc/mouse.hpp"
#include "platform/pc/wait.hpp"

namespace pc {

HeadlessPresenter& HeadlessPresenter::key(std::uint16_t code) {
  steps_.push_back({Step::Key, code});
  return *this;
}

HeadlessPresenter& HeadlessPresenter::keys(std::initializer_list<std::uint16_t> codes) {
  for (std::uint16_t c : codes) key(c);
  return *this;
}

HeadlessPresenter& HeadlessPresenter::text(std::string_view ascii) {
  for (char c : ascii) key(keyboard::code_for_ascii(static_cast<std::uint8_t>(c)));
  return *this;
}

HeadlessPresenter& HeadlessPresenter::mouse(int col, int row, std::uint16_t buttons) {
  Step s{Step::Mouse};
  s.col = col;
  s.row = row;
  s.buttons = buttons;
  steps_.push_back(s);
  return *this;
}

HeadlessPresenter& HeadlessPresenter::click(int col, int row) {
  return mouse(col, row, 1).mouse(col, row, 0);
}

HeadlessPresenter& HeadlessPresenter::then(std::function<void()> check) {
  steps_.push_back({Step::Check});
  checks_.push_back(std::move(check));
  return *this;
}

void HeadlessPresenter::clear() {
  steps_.clear();
  next_ = 0;
  checks_.clear();
  next_check_ = 0;
}

void HeadlessPresenter::present() { ++frames_; }

bool HeadlessPresenter::pump(int timeout_ms) {
  // Input comes only when the program waits, like a person who reads the
  // screen before typing.
  if (timeout_ms == 0) return false;
  while (next_ < steps_.size()) {
    const Step s = steps_[next_++];
    // All delivered: the room is used again for the steps to come.
    if (next_ == steps_.size()) {
      steps_.clear();
      next_ = 0;
    }
    switch (s.kind) {
      case Step::Check: {
        // Taken out first: the check may script more steps and checks.
        const std::function<void()> check = std::move(checks_[next_check_++]);
        if (next_check_ == checks_.size()) {
          checks_.clear();
          next_check_ = 0;
        }
        check();
        break;
      }
      case Step::Key:
        keyboard::push(s.code);
        wait::waited();
        return true;
      case Step::Mouse:
        mouse::event(s.col, s.row, s.buttons);
        wait::waited();
        return true;
    }
  }
  throw ScriptExhausted();
}

void HeadlessPresenter::sleep_ms(int ms) {
  ++frames_;
  slept_ms_ += ms;
  clock_ += std::chrono::milliseconds(ms);
  wait::waited();
}

void HeadlessPresenter::release_terminal() { ++children_; }
void HeadlessPresenter::reclaim_terminal() { wait::waited(); }
void HeadlessPresenter::shutdown(bool) { shut_down_ = true; }

}  // namespace pc
