// The program's own ANSI escape sequences on standard output. Both print
// nothing in plain mode (the /A switch).
#pragma once

// Prints text to standard output unless plain_mode is set.
void print_escape(const char* text);

// text[index] is a colour code byte (3); prints the reset and the colour
// sequences for the digit at text[index + 1] unless plain_mode is set.
// Returns index + 1, the index of the digit.
int print_colour_code(const char* text, int index);
