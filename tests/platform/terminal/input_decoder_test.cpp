#include "platform/terminal/input_decoder.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/pc/cp437.hpp"
#include "platform/pc/mouse.hpp"

namespace {

using pc::InputDecoder;
using pc::InputEvent;

struct KeyCase {
  const char* bytes;
  std::uint16_t code;
};

// Keys of a whole byte string, with the escape delay passing at the end.
std::vector<std::uint16_t> keys_of(std::string_view bytes, bool linux_keypad = false) {
  InputDecoder d;
  d.set_linux_keypad(linux_keypad);
  std::vector<InputEvent> ev;
  d.feed(bytes, ev);
  d.flush_pending(ev);
  std::vector<std::uint16_t> codes;
  for (const InputEvent& e : ev) {
    EXPECT_EQ(e.kind, InputEvent::Key) << "mouse event from a key sequence";
    codes.push_back(e.code);
  }
  return codes;
}

// Each case must give exactly its one code: whole, and also fed a byte at a
// time (a read can end anywhere in a sequence).
void expect_keys(const std::vector<KeyCase>& cases, bool linux_keypad = false) {
  for (const KeyCase& c : cases) {
    const std::string bytes = c.bytes;
    const std::vector<std::uint16_t> want = {c.code};
    EXPECT_EQ(keys_of(bytes, linux_keypad), want) << "bytes " << testing::PrintToString(bytes);

    InputDecoder d;
    d.set_linux_keypad(linux_keypad);
    std::vector<InputEvent> ev;
    for (char b : bytes) d.feed(std::string_view(&b, 1), ev);
    EXPECT_FALSE(d.pending()) << "still pending after " << testing::PrintToString(bytes);
    ASSERT_EQ(ev.size(), 1u) << "byte by byte " << testing::PrintToString(bytes);
    EXPECT_EQ(ev[0].code, c.code) << "byte by byte " << testing::PrintToString(bytes);
  }
}

TEST(InputDecoder, PrintableAndControlBytes) {
  expect_keys({
      {"q", 0x1071}, {"Q", 0x1051}, {"A", 0x1E41}, {"a", 0x1E61}, {" ", 0x3920},
      {"+", 0x0D2B}, {"-", 0x0C2D}, {"1", 0x0231}, {"!", 0x0221}, {"~", 0x297E},
      {"\r", 0x1C0D}, {"\t", 0x0F09}, {"\x7f", 0x0E08}, {"\x08", 0x0E08},
      {"\x01", 0x1E01}, {"\x03", 0x2E03}, {"\x11", 0x1011},
  });
}

TEST(InputDecoder, XtermCursorAndFunctionKeys) {
  expect_keys({
      // Cursor keys in both cursor modes, Home/End in their several forms.
      {"\x1b[A", 0x4800}, {"\x1b[B", 0x5000}, {"\x1b[C", 0x4D00}, {"\x1b[D", 0x4B00},
      {"\x1bOA", 0x4800}, {"\x1bOB", 0x5000}, {"\x1bOC", 0x4D00}, {"\x1bOD", 0x4B00},
      {"\x1b[H", 0x4700}, {"\x1b[F", 0x4F00}, {"\x1bOH", 0x4700}, {"\x1bOF", 0x4F00},
      {"\x1b[2~", 0x5200}, {"\x1b[3~", 0x5300}, {"\x1b[5~", 0x4900}, {"\x1b[6~", 0x5100},
      // F1-F10.
      {"\x1bOP", 0x3B00}, {"\x1bOQ", 0x3C00}, {"\x1bOR", 0x3D00}, {"\x1bOS", 0x3E00},
      {"\x1b[15~", 0x3F00}, {"\x1b[17~", 0x4000}, {"\x1b[18~", 0x4100},
      {"\x1b[19~", 0x4200}, {"\x1b[20~", 0x4300}, {"\x1b[21~", 0x4400},
      // With modifiers: Shift, Ctrl, Alt on F-keys; Alt beats Ctrl beats Shift.
      {"\x1b[1;2P", 0x5400}, {"\x1b[1;5Q", 0x5F00}, {"\x1b[1;3R", 0x6A00},
      {"\x1b[15;2~", 0x5800}, {"\x1b[21;5~", 0x6700}, {"\x1b[21;3~", 0x7100},
      {"\x1b[17;7~", 0x6D00}, {"\x1b[18;6~", 0x6400}, {"\x1bO2P", 0x5400},
      // Ctrl with the cursor block.
      {"\x1b[1;5D", 0x7300}, {"\x1b[1;5C", 0x7400}, {"\x1b[1;5F", 0x7500},
      {"\x1b[6;5~", 0x7600}, {"\x1b[1;5H", 0x7700}, {"\x1b[5;5~", 0x8400},
      // Shift with a cursor key is the key itself; Shift+Tab.
      {"\x1b[1;2A", 0x4800}, {"\x1b[Z", 0x0F00},
      // Keypad in application mode; main-keyboard signs stay apart.
      {"\x1bOk", 0x4E2B}, {"\x1bOm", 0x4A2D}, {"\x1bOj", 0x372A}, {"\x1bOo", 0x352F},
      {"\x1bOM", 0x1C0D}, {"\x1bOp", 0x5230}, {"\x1bOx", 0x4838}, {"\x1bOn", 0x532E},
  });
}

TEST(InputDecoder, ScreenTmuxLinuxAndRxvtForms) {
  expect_keys({
      // screen / tmux: Home and End as VT220 keys 1 and 4.
      {"\x1b[1~", 0x4700}, {"\x1b[4~", 0x4F00},
      // rxvt: Home 7~, End 8~, F1-F4 as 11~-14~, Shift/Ctrl finals, F13..F20.
      {"\x1b[7~", 0x4700}, {"\x1b[8~", 0x4F00}, {"\x1b[11~", 0x3B00}, {"\x1b[12~", 0x3C00},
      {"\x1b[13~", 0x3D00}, {"\x1b[14~", 0x3E00}, {"\x1b[11^", 0x5E00}, {"\x1b[12$", 0x5500},
      {"\x1b[7^", 0x7700}, {"\x1b[25~", 0x5600}, {"\x1b[34~", 0x5D00},
      {"\x1b[a", 0x4800}, {"\x1bOd", 0x7300}, {"\x1bOc", 0x7400},
      // Linux console F1-F5.
      {"\x1b[[A", 0x3B00}, {"\x1b[[B", 0x3C00}, {"\x1b[[C", 0x3D00}, {"\x1b[[D", 0x3E00},
      {"\x1b[[E", 0x3F00},
      // Alt as an ESC prefix of a sequence (rxvt).
      {"\x1b\x1b[11~", 0x6800},
  });
}

TEST(InputDecoder, LinuxConsoleKeypadWhenAsked) {
  expect_keys({{"\x1bOl", 0x4E2B}, {"\x1bOS", 0x4A2D}, {"\x1bOR", 0x372A}, {"\x1bOQ", 0x352F},
               {"\x1bOM", 0x1C0D}, {"\x1b[[D", 0x3E00}},
              true);
  // Elsewhere the same bytes are F2-F4, and ESC O l (keypad comma) has no code.
  EXPECT_EQ(keys_of("\x1bOS"), std::vector<std::uint16_t>{0x3E00});
  EXPECT_TRUE(keys_of("\x1bOl").empty());
}

TEST(InputDecoder, EscapeAloneOnlyAfterTheDelay) {
  InputDecoder d;
  std::vector<InputEvent> ev;
  d.feed("\x1b", ev);
  EXPECT_TRUE(ev.empty());
  EXPECT_TRUE(d.pending());
  d.flush_pending(ev);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].code, 0x011B);
  EXPECT_FALSE(d.pending());

  // Alt+letter, either case; Alt+digit; two Escs; ESC O alone is Alt+O.
  EXPECT_EQ(keys_of("\x1b" "a"), std::vector<std::uint16_t>{0x1E00});
  EXPECT_EQ(keys_of("\x1b" "A"), std::vector<std::uint16_t>{0x1E00});
  EXPECT_EQ(keys_of("\x1b" "1"), std::vector<std::uint16_t>{0x7800});
  EXPECT_EQ(keys_of("\x1b\x1b"), (std::vector<std::uint16_t>{0x011B, 0x011B}));
  EXPECT_EQ(keys_of("\x1bO"), std::vector<std::uint16_t>{0x1800});
  EXPECT_EQ(keys_of("\x1b\x1bq"), (std::vector<std::uint16_t>{0x011B, 0x1000}));
  // Keys after a complete sequence are not held back.
  EXPECT_EQ(keys_of("\x1b[Aq\x1bOPQ"), (std::vector<std::uint16_t>{0x4800, 0x1071, 0x3B00, 0x1051}));
}

TEST(InputDecoder, UnknownAndBrokenSequencesAreSwallowed) {
  const char* cases[] = {
      "\x1b[23~",        // F11
      "\x1b[24;5~",      // Ctrl+F12
      "\x1b[99~",        // no such key
      "\x1b[1;5A",       // Ctrl+Up: no PC code
      "\x1b[1;3D",       // Alt+Left: no PC code
      "\x1b[?1;2c",      // a device attributes answer
      "\x1b[>0;95;0c",
      "\x1b[2 q",        // intermediate byte
      "\x1b[38:2:1m",    // sub-parameters
      "\x1b[I",          // focus in
      "\x1b[200~",       // paste start
      "\x1b[[Z",
      "\x1b[<66;10;5M",  // the wheel tilted left: no PC code
      "\x1b[<67;10;5M",  // and right
      "\x1bOX",          // keypad =
      "\x1b\x01",        // Alt+Ctrl+A
  };
  for (const char* c : cases) {
    EXPECT_TRUE(keys_of(c).empty()) << testing::PrintToString(std::string(c));
  }
  // Swallowed whole: what follows still arrives.
  EXPECT_EQ(keys_of("\x1b[23~q"), std::vector<std::uint16_t>{0x1071});
  EXPECT_EQ(keys_of("\x1b[>0;95;0cQ"), std::vector<std::uint16_t>{0x1051});
}

TEST(InputDecoder, OverlongSequenceIsDroppedWholeAndBounded) {
  InputDecoder d;
  std::vector<InputEvent> ev;
  std::string seq = "\x1b[";
  seq += std::string(5000, '1');
  seq += "~";
  d.feed(seq, ev);
  EXPECT_TRUE(ev.empty());
  EXPECT_FALSE(d.pending());
  d.feed("q", ev);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].code, 0x1071);

  // An endless sequence with no final: dropped when the delay passes.
  InputDecoder e;
  ev.clear();
  e.feed("\x1b[" + std::string(1000, ';'), ev);
  EXPECT_TRUE(e.pending());
  e.flush_pending(ev);
  EXPECT_TRUE(ev.empty());
  e.feed("Q", ev);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].code, 0x1051);
}

// Sequences near the longest still decoded, most of their fields empty:
// about as many parameters as bytes.
TEST(InputDecoder, ASequenceOfManyParametersIsDecoded) {
  const std::string up = "\x1b[" + std::string(60, ';') + "A";                // Up, no modifier
  const std::string pgup = "\x1b[5" + std::string(59, ';') + "~";             // PgUp
  const std::string ctrl_right = "\x1b[1;5" + std::string(57, ';') + "C";     // Ctrl+Right
  expect_keys({{up.c_str(), 0x4800}, {pgup.c_str(), 0x4900}, {ctrl_right.c_str(), 0x7400}});
}

TEST(InputDecoder, ControlByteBreaksASequenceOff) {
  // The broken sequence is lost; the byte that broke it counts.
  EXPECT_EQ(keys_of("\x1b[1;\r"), std::vector<std::uint16_t>{0x1C0D});
  EXPECT_EQ(keys_of("\x1b[1\x1bOP"), std::vector<std::uint16_t>{0x3B00});
}

TEST(InputDecoder, Utf8LettersBecomeCp437CodesOthersAreDropped) {
  EXPECT_EQ(keys_of("\xc3\xa9"), std::vector<std::uint16_t>{0x0082});      // é
  EXPECT_EQ(keys_of("\xc3\x84"), std::vector<std::uint16_t>{0x008E});      // Ä
  EXPECT_EQ(keys_of("\xc3\x9f"), std::vector<std::uint16_t>{0x00E1});      // ß
  EXPECT_TRUE(keys_of("\xe2\x82\xac").empty());                             // € is not in CP437
  EXPECT_TRUE(keys_of("\xf0\x9f\x98\x80").empty());                         // emoji
  EXPECT_EQ(keys_of("\xc3q"), std::vector<std::uint16_t>{0x1071});          // broken, then q
  EXPECT_EQ(keys_of("\xffq"), std::vector<std::uint16_t>{0x1071});          // invalid lead byte
}

// Every glyph of the upper half typed in UTF-8 gives its own byte (the
// first byte that has it).
TEST(InputDecoder, EveryUpperHalfGlyphBecomesItsByte) {
  const auto utf8 = [](char32_t cp) {
    std::string s;
    if (cp < 0x800) {
      s += static_cast<char>(0xC0 | cp >> 6);
    } else {
      s += static_cast<char>(0xE0 | cp >> 12);
      s += static_cast<char>(0x80 | (cp >> 6 & 0x3F));
    }
    s += static_cast<char>(0x80 | (cp & 0x3F));
    return s;
  };
  for (int b = 0x80; b <= 0xFF; ++b) {
    const char32_t cp = pc::cp437_to_unicode(static_cast<std::uint8_t>(b));
    ASSERT_GE(cp, 0x80u);
    ASSERT_LT(cp, 0x10000u);
    int first = 0x80;
    while (pc::cp437_to_unicode(static_cast<std::uint8_t>(first)) != cp) ++first;
    EXPECT_EQ(keys_of(utf8(cp)), std::vector<std::uint16_t>{static_cast<std::uint16_t>(first)}) << "byte " << b;
  }
}

struct MouseCase {
  const char* bytes;
  int col, row;
  std::uint16_t buttons;
};

TEST(InputDecoder, SgrMouseKeepsButtonState) {
  InputDecoder d;
  const MouseCase steps[] = {
      {"\x1b[<35;11;6M", 10, 5, 0},   // motion, nothing held
      {"\x1b[<0;11;6M", 10, 5, 1},    // left press
      {"\x1b[<32;20;7M", 19, 6, 1},   // drag with left
      {"\x1b[<2;20;7M", 19, 6, 3},    // right press too
      {"\x1b[<0;20;7m", 19, 6, 2},    // left release
      {"\x1b[<1;1;1M", 0, 0, 6},      // middle press at the corner
      {"\x1b[<2;1;1m", 0, 0, 4},      // right release
      {"\x1b[<1;1;1m", 0, 0, 0},      // middle release
      {"\x1b[<16;5;5M", 4, 4, 1},     // Ctrl+left: modifiers ignored
      {"\x1b[<35;90;30M", 89, 29, 0}, // motion beyond 80 x 25 (the driver clamps)
  };
  for (const MouseCase& s : steps) {
    std::vector<InputEvent> ev;
    d.feed(s.bytes, ev);
    ASSERT_EQ(ev.size(), 1u) << s.bytes + 1;
    EXPECT_EQ(ev[0].kind, InputEvent::Mouse);
    EXPECT_EQ(ev[0].col, s.col) << s.bytes + 1;
    EXPECT_EQ(ev[0].row, s.row) << s.bytes + 1;
    EXPECT_EQ(ev[0].buttons, s.buttons) << s.bytes + 1;
  }
  // A zero coordinate is invalid: no event, the state as it was.
  std::vector<InputEvent> ev;
  d.feed("\x1b[<0;0;3M\x1b[<64;3;0M", ev);
  EXPECT_TRUE(ev.empty());
  d.feed("\x1b[<35;3;3M", ev);
  ASSERT_EQ(ev.size(), 1u);
  EXPECT_EQ(ev[0].buttons, 0);
}

TEST(InputDecoder, WheelNotchesBesideTheButtonsHeld) {
  constexpr std::uint16_t kUp = pc::mouse::kWheelUp, kDown = pc::mouse::kWheelDown;
  struct Case {
    const char* what;
    const char* bytes;
    int events;
    std::uint16_t buttons;  // of the last event
    int col, row;
  } cases[] = {
      {"SGR up", "\x1b[<64;11;6M", 1, kUp, 10, 5},
      {"SGR down", "\x1b[<65;11;6M", 1, kDown, 10, 5},
      {"with Shift, Alt and Ctrl", "\x1b[<93;2;3M", 1, kDown, 1, 2},
      {"a release of the wheel is none", "\x1b[<64;11;6m", 0, 0, 0, 0},
      {"left held, then a notch: left stays held", "\x1b[<0;5;5M\x1b[<65;5;5M", 2, 1 | kDown, 4, 4},
      {"a notch does not hold: motion after it holds nothing",
       "\x1b[<64;5;5M\x1b[<35;6;5M", 2, 0, 5, 4},
      {"X10 up", "\x1b[M`%&", 1, kUp, 4, 5},
      {"X10 down", "\x1b[Ma!!", 1, kDown, 0, 0},
      {"three notches, three events", "\x1b[<65;1;1M\x1b[<65;1;1M\x1b[<65;1;1M", 3, kDown, 0, 0},
  };
  for (const Case& c : cases) {
    InputDecoder d;
    std::vector<InputEvent> ev;
    d.feed(c.bytes, ev);
    ASSERT_EQ(static_cast<int>(ev.size()), c.events) << c.what;
    if (ev.empty()) continue;
    for (const InputEvent& e : ev) EXPECT_EQ(e.kind, InputEvent::Mouse) << c.what;
    EXPECT_EQ(ev.back().buttons, c.buttons) << c.what;
    EXPECT_EQ(ev.back().col, c.col) << c.what;
    EXPECT_EQ(ev.back().row, c.row) << c.what;
  }
}

TEST(InputDecoder, X10MouseReportIsNotTakenForKeys) {
  InputDecoder d;
  std::vector<InputEvent> ev;
  d.feed("\x1b[M !!", ev);  // left press at 1,1
  d.feed("\x1b[M#!!q", ev); // release, then a key
  ASSERT_EQ(ev.size(), 3u);
  EXPECT_EQ(ev[0].kind, InputEvent::Mouse);
  EXPECT_EQ(ev[0].buttons, 1);
  EXPECT_EQ(ev[1].buttons, 0);
  EXPECT_EQ(ev[2].code, 0x1071);
}

}  // namespace
