// The named key codes agree with the keyboard's own table of typed keys.
#include <gtest/gtest.h>

#include "platform/pc/keyboard.hpp"

namespace {

namespace kb = pc::keyboard;

TEST(KeyNames, TypedKeysAsTheKeyboardMakesThem) {
  struct Case {
    std::uint16_t name;
    std::uint16_t made;
  } cases[] = {
      {kb::kEsc, kb::code_for_ascii(0x1B)},     {kb::kEnter, kb::code_for_ascii('\r')},
      {kb::kBackspace, kb::code_for_ascii(8)},  {kb::kTab, kb::code_for_ascii('\t')},
      {kb::kSpace, kb::code_for_ascii(' ')},    {kb::kCtrlC, kb::code_for_ascii(3)},
      {kb::kCtrlAt, kb::code_for_ascii(0)},     {kb::kDigit1, kb::code_for_ascii('1')},
      {kb::kLowerA, kb::code_for_ascii('a')},   {kb::kUpperA, kb::code_for_ascii('A')},
      {kb::kLowerD, kb::code_for_ascii('d')},   {kb::kUpperD, kb::code_for_ascii('D')},
      {kb::kLowerH, kb::code_for_ascii('h')},   {kb::kUpperH, kb::code_for_ascii('H')},
      {kb::kLowerQ, kb::code_for_ascii('q')},   {kb::kUpperQ, kb::code_for_ascii('Q')},
      {kb::kLowerT, kb::code_for_ascii('t')},   {kb::kLowerV, kb::code_for_ascii('v')},
      {kb::kUpperV, kb::code_for_ascii('V')},   {kb::kLowerX, kb::code_for_ascii('x')},
      {kb::kAltA, kb::code_for_alt('a')},       {kb::kAlt9, kb::code_for_alt('9')},
  };
  for (const Case& c : cases) EXPECT_EQ(c.name, c.made) << std::hex << c.name;
}

TEST(KeyNames, ScanCodeIsTheHighByte) {
  EXPECT_EQ(kb::scan_of(kb::kLeft), 0x4B);
  EXPECT_EQ(kb::scan_of(kb::kRight), 0x4D);
  EXPECT_EQ(kb::scan_of(kb::kEsc), 0x01);
}

}  // namespace
