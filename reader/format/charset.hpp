// Code page 437 and UTF-8: the text the editor gets and gives back, and the
// characters of saved and exported text.
//
// Control bytes 0x00-0x1F are controls on both sides and pass unchanged:
// tab, CR, LF, ESC of a post's ANSI sequences, the markup bytes 1, 2 and 3,
// 0x1A. Two of them are text, not controls: 0x14 and 0x15 are the ¶ and §
// the PC shows for them, and go both ways as those characters. The other
// glyphs the PC shows for control bytes (☺ ♥ ♪ ► ...) are never turned into
// control bytes: a ♥ typed in the editor would become a colour code.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <utility>

// CP437 bytes as UTF-8: controls as above, 0x7F as ⌂, 0x80-0xFF as their
// glyphs.
std::string cp437_to_utf8(std::string_view cp437);
// The same after what out holds.
void append_cp437_as_utf8(std::string& out, std::string_view cp437);

// True when text is well-formed UTF-8: no stray or missing continuation
// bytes, no overlong forms, no surrogates, nothing past U+10FFFF.
bool is_utf8(std::string_view text);

// The code points of well-formed UTF-8; nothing when it is not.
std::optional<std::u32string> utf8_code_points(std::string_view text);
// The code point of the well-formed sequence at text[i] and the index after
// it; nothing when the bytes there are none (i inside text).
std::optional<std::pair<char32_t, std::size_t>> utf8_code_point_at(std::string_view text,
                                                                    std::size_t i);

// Well-formed UTF-8 as CP437. A character with a CP437 twin becomes that
// byte (U+00A0 too: it is 0xFF); one without gets a plain stand-in: ' for
// ‘ ’ ′, " for “ ” ″, - for – — −, ... for …, a space for the other spaces,
// the base letter for an accented Latin letter, nothing for zero-width
// characters and combining accents; any other character is one '?'. Text
// that is not well-formed UTF-8 comes back unchanged (taken as CP437).
std::string utf8_to_cp437(std::string_view text);

// The ASCII letters an accented Latin letter is written with ("e" for é,
// "ss" for ß, "OE" for Œ), for U+00C0-U+017F; empty for anything else.
std::string_view latin_base(char32_t cp);

// The work file for the editor in a UTF-8 locale: CP437 as UTF-8, and every
// LF with the CRs right before it one LF (the quote's CR CR LF and CR LF
// alike). A CR not before an LF stays.
std::string to_editor(std::string_view cp437);
inline std::string to_editor(std::span<const std::uint8_t> cp437) {
  return to_editor(std::string_view(reinterpret_cast<const char*>(cp437.data()), cp437.size()));
}

// What the editor left, back to CP437: utf8_to_cp437, then every LF not
// right after a CR as CR LF (text that is not UTF-8 gets the line ends
// too). No byte is added at the end or taken from it: a trailing 0x1A stays
// and none is made.
std::string from_editor(std::string_view edited);
inline std::string from_editor(std::span<const std::uint8_t> edited) {
  return from_editor(std::string_view(reinterpret_cast<const char*>(edited.data()), edited.size()));
}

// The rule for the editor's and saved text's character set: UTF-8 when the
// locale's codeset is UTF-8, unless charset_env (QUILLPAK_CHARSET, null when
// unset) is "cp437", which keeps every byte as it is. Case is ignored.
bool utf8_wanted(const char* charset_env, const char* codeset);

// utf8_wanted for this process: QUILLPAK_CHARSET and the codeset of the
// LC_CTYPE locale the environment names (LC_ALL, LC_CTYPE, LANG). The
// process's own locale is left as it is.
bool locale_is_utf8();
