// Presenter for tests: no terminal; keys, mouse events and checks come from a
// script and are delivered when the program waits.
#pragma once
#include <cstdint>
#include <cstddef>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/pc/presenter.hpp"

namespace pc {

// Thrown when the program waits for input and the script has nothing left.
struct ScriptExhausted : std::runtime_error {
  ScriptExhausted() : std::runtime_error("headless script exhausted") {}
};

class HeadlessPresenter : public Presenter {
 public:
  // Script steps, delivered in order, one input step per wait.
  HeadlessPresenter& key(std::uint16_t code);
  HeadlessPresenter& keys(std::initializer_list<std::uint16_t> codes);
  HeadlessPresenter& text(std::string_view ascii);  // typed characters
  HeadlessPresenter& mouse(int col, int row, std::uint16_t buttons);
  HeadlessPresenter& click(int col, int row);       // press, then release
  // Runs when the program next waits, before the next input step.
  HeadlessPresenter& then(std::function<void()> check);

  // Room for n more steps, so that a long script is laid down in one go.
  void reserve(std::size_t n) { steps_.reserve(steps_.size() + n); }

  bool exhausted() const { return next_ == steps_.size(); }
  std::size_t steps_left() const { return steps_.size() - next_; }
  void clear();
  int frames() const { return frames_; }
  long slept_ms() const { return slept_ms_; }
  int children() const { return children_; }
  bool shut_down() const { return shut_down_; }

  // The presenter's clock stands still but for sleeps and what a test
  // moves it on by: work takes no time unless a test says so.
  void advance_clock(std::chrono::milliseconds by) { clock_ += by; }
  Clock::time_point now() const override { return clock_; }

  void present() override;
  bool pump(int timeout_ms) override;
  void sleep_ms(int ms) override;
  void release_terminal() override;
  void reclaim_terminal() override;
  void shutdown(bool show_console) override;

 private:
  // A check step's code is its place in checks_, which are taken in order.
  struct Step {
    enum Kind : std::uint8_t { Key, Mouse, Check } kind;
    std::uint16_t code = 0;
    int col = 0, row = 0;
    std::uint16_t buttons = 0;
  };
  // Steps from next_ on are still to come; those before it were delivered.
  std::vector<Step> steps_;
  std::size_t next_ = 0;
  std::vector<std::function<void()>> checks_;
  std::size_t next_check_ = 0;
  int frames_ = 0;
  long slept_ms_ = 0;
  int children_ = 0;
  bool shut_down_ = false;
  Clock::time_point clock_{};
};

}  // namespace pc
