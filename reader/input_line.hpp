// The one-line input field at column 1 of a row, yellow on blue.
#pragma once
#include <span>
#include <string_view>

// Reads up to max_len bytes into buffer (at least max_len + 1 long; a
// shorter buffer shortens the field). Every key byte is stored while there
// is room, Enter's CR and both bytes of an extended key (0, scan code)
// included; backspace takes one back. Ends on Enter (last_key 13) or on
// ESC or a mouse click (last_key 27), which store nothing.
void input_line(int max_len, std::span<char> buffer, int row, int& last_key);

// The same field with `initial` already in it (as much as fits), as if
// typed: keys go on after it, and backspace takes it back byte by byte.
// Returns the number of bytes stored (an extended key's 0 among them).
int input_line_from(std::string_view initial, int max_len, std::span<char> buffer, int row,
                    int& last_key);
