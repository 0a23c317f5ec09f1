// Standard output with an ANSI driver, and the console's direct input and
// output (key-waiting test, byte read, text attribute).
#pragma once
#include <cstdarg>
#include <cstdint>
#include <string>
#include <string_view>

namespace pc::console {

// Resets the driver: attribute 0x07, no saved cursor, no pending sequence.
void reset();
// As ESC[0m would, and without a byte written: the driver's attribute back
// to 0x07; a sequence begun and not ended is dropped. The saved cursor stays.
void reset_rendition();

// Standard output: bytes go through the ANSI driver and land in video memory
// at the BIOS cursor of the active page in the driver's attribute.
void write(std::string_view bytes);
void put(char c);
void print(const char* fmt, ...) __attribute__((format(printf, 1, 2)));
void vprint(const char* fmt, std::va_list ap);
std::uint8_t ansi_attr();  // the attribute the driver writes with now

// Count of ESC bytes written to standard output since reset (for tests of
// plain mode).
std::uint64_t escapes_written();

// Tests: a copy of every byte written to standard output is appended to
// sink (null stops it). Reset stops it too.
void set_tap(std::string* sink);

// Direct console output: bytes at the BIOS cursor in the text attribute; CR,
// LF, BS and BEL act, no escape sequence is interpreted.
void set_text_attr(std::uint8_t attr);
std::uint8_t text_attr();
void cputs(std::string_view bytes);
void putch(std::uint8_t c);

// Console input: is a key waiting, and read one key byte (0 and then the
// scan code for an extended key). getch() waits for a key.
bool kbhit();
std::uint8_t getch();

// Reads a line of standard input (echoed) up to Enter. The break key
// (Ctrl-C) ends the program with the terminal restored.
std::string read_line();

// What the console showed last: the text of video memory rows from the top
// down to the last row that is not blank, trailing blanks cut, as UTF-8.
std::string screen_text_utf8();

}  // namespace pc::console
