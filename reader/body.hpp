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
bool render_body(int window, const msg_header& h, int mode, std::span<const std::uint8_t> body,
                 int& line_count);
