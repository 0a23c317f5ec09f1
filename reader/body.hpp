// Message bodies: into the message window (plain white text) or to standard
// output (colour codes as ANSI sequences, the post's own sequences passed on).
#pragma once
#include <cstdint>
#include <span>

#include "reader/msg_header.hpp"

enum : int { RENDER_CONSOLE = 0, RENDER_WINDOW = 1 };

// Renders from reader_state.body_pos to the end of the body, adding one to line_count for
// every line feed written. The body span is the bytes read for the message.
void render_body(int window, const msg_header& h, int mode, std::span<const std::uint8_t> body,
                 int& line_count);

// Rows of the message window for a body: enough for every row it renders, at
// least 16, and at least 400 when it holds an ESC.
int count_body_lines(std::uint32_t length, std::span<const std::uint8_t> body);

// The most rows a message window gets (the window's row count is a 16-bit
// argument); a longer body scrolls inside it.
constexpr int kMaxBodyRows = 65535;
