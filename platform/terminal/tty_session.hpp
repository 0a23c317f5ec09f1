// The terminal session of the process: the terminal's modes (raw while our
// screen is up, as found otherwise), stderr held in a temporary file while
// the screen is up, and signal handlers that put all of it back when the
// program is stopped, ended by a signal or crashes. The handlers use only
// plain data prepared before they go in. One session per process.
#pragma once
#include <cstddef>
#include <optional>
#include <span>
#include <string_view>

namespace pc::tty {

// stdin and stdout are terminals; their modes as found are kept. False
// when they are not, or cannot be read.
bool save_modes();

// The terminal's output descriptor (terminfo is set up for it).
int out_fd();

// Gets the session ready: raw modes, the bytes that put our screen up and
// take it down again (512 at most each), the pipe that wakes a wait from
// the handlers, the stderr capture (the session goes on without it). False
// when it cannot.
bool prepare(std::string_view enter, std::string_view leave);

// Handlers in, our screen up, stderr captured.
void start();

// Our screen is up: not stopped, not handed to a child, not ended.
bool up();

// The terminal changed size; the screen must be painted afresh (back from
// a stop). Each take answers true once per event.
bool take_resize();
bool take_repaint();
bool redraw_due();  // one of them waits to be taken

struct Size {
  int rows, cols;
};
std::optional<Size> window_size();

void write(std::string_view bytes);

enum class Ready { Nothing, Input, HungUp, Failed };
// Waits up to timeout_ms (-1: no limit) for input; a handler that changed
// something (size, repaint) ends the wait with Nothing.
Ready wait(int timeout_ms);
// What the terminal has sent, without blocking; 0 when nothing.
std::size_t read_input(std::span<char> buf);
// Sends what is pending, then reads away what the terminal still sends
// (mouse reports in flight) and drops the rest.
void discard_input();

// Stops the process as the terminal's suspend key would: our screen down,
// the terminal as found; on SIGCONT our screen is up again and a repaint is
// due. A session leader (no shell can continue it) does not stop.
void suspend();

// Hands the terminal to a child: our screen down, `shown` written on the
// normal screen, stderr to the terminal. take_back undoes it.
void hand_over(std::string_view shown);
bool handed_over();
void take_back();

// Ends the session: our screen down, handlers out, stderr to the terminal
// with `farewell` and then what was captured written to it.
void end(std::string_view farewell);

}  // namespace pc::tty
