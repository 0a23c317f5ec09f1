// The one seam between the PC stand-in and the outside world: whatever shows
// video memory and delivers keys and mouse events. The terminal presenter is
// the real one; the headless presenter drives tests.
#pragma once
#include <chrono>

namespace pc {

class Presenter {
 public:
  using Clock = std::chrono::steady_clock;

  virtual ~Presenter() = default;

  // Sends the current frame (video memory, cursor, mouse pointer).
  virtual void present() = 0;

  // Takes input into the keyboard queue and the mouse driver. timeout_ms 0
  // only takes what is already there; -1 waits until something arrives.
  // Returns true when any input event arrived.
  virtual bool pump(int timeout_ms) = 0;

  // The program sleeps (DOS delay): present, then pass the time.
  virtual void sleep_ms(int ms) = 0;

  // Hand the terminal to a child program and take it back afterwards.
  virtual void release_terminal() = 0;
  virtual void reclaim_terminal() = 0;

  // Restores the terminal. With show_console, what the console last showed
  // (the farewell) is printed as plain text on the normal screen.
  virtual void shutdown(bool show_console) = 0;

  // The time that work between waits is measured in.
  virtual Clock::time_point now() const { return Clock::now(); }
};

// The presenter in use; a null presenter (nothing shown, no input) until set.
Presenter& presenter();
void set_presenter(Presenter* p);

}  // namespace pc
