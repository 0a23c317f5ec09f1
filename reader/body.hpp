// Message bodies: into the message window (plain white text) or to standard
// output (colour codes as ANSI sequences, the post's own sequences passed on).
#pragma once
#include <cstdint>
#include <span>

#include "reader/format/msg_header.hpp"

enum : int { RENDER_CONSOLE = 0, RENDER_WINDOW = 1 };

// Renders from reader_state.body_pos to the end of the body, adding one to
// line_count for every line feed written. The body span is the bytes read
// for the message. About every kStopCheckBytes bytes a long rendering
// shows what it wrote and looks for Esc or Ctrl-C (long_step_stopped):
// false when it was stopped there, body_pos on the first byte not rendered.
constexpr std::int64_t kStopCheckBytes = 64 * 1024;

// A body with more rows than the message window keeps: the lines that
// scroll off by the end are stepped over, not written (the window ends with
// the same cells, cursor, line count and body_pos), or every byte is written.
enum class ScrolledOff { skipped, written };

bool render_body(int window, const msg_header& h, int mode, std::span<const std::uint8_t> body,
                 int& line_count, ScrolledOff scrolled_off = ScrolledOff::skipped);
