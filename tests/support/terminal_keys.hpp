// The bytes a terminal sends for keys, as the end-to-end tests and the
// benchmarks type them: an xterm in the application cursor and keypad mode
// that the program sets, the cursor keys of normal mode (which it takes
// too), and control keys.
#pragma once
#include <string_view>

namespace testing_pc::keys {

inline constexpr std::string_view kEnter = "\r", kEsc = "\x1b", kSpace = " ";

// Application cursor mode.
inline constexpr std::string_view kUp = "\x1bOA", kDown = "\x1bOB", kRight = "\x1bOC",
                                  kLeft = "\x1bOD", kHome = "\x1bOH", kEnd = "\x1bOF";
inline constexpr std::string_view kPgUp = "\x1b[5~", kPgDn = "\x1b[6~";
inline constexpr std::string_view kF1 = "\x1bOP", kF2 = "\x1bOQ", kF3 = "\x1bOR";

// Normal cursor mode.
inline constexpr std::string_view kRightCsi = "\x1b[C", kLeftCsi = "\x1b[D";

inline constexpr std::string_view kCtrlC = "\x03", kCtrlE = "\x05", kCtrlO = "\x0f",
                                  kCtrlQ = "\x11", kCtrlR = "\x12", kCtrlS = "\x13",
                                  kCtrlV = "\x16";

}  // namespace testing_pc::keys
