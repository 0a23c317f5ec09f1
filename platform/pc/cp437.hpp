// Code page 437: the glyph each byte shows on a PC text screen.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>

namespace pc {

// Unicode code point of the glyph for byte b (0x00 shows as a blank).
char32_t cp437_to_unicode(std::uint8_t b);

// UTF-8 bytes of a code point (1 to 4).
std::string utf8_encode(char32_t cp);

// UTF-8 text of the glyph for byte b, 1 to 3 bytes, never a control byte.
std::string_view cp437_utf8(std::uint8_t b);

}  // namespace pc
