#include "platform/pc/keyboard.hpp"

#include <gtest/gtest.h>

#include "platform/pc/console.hpp"
#include "support/pc_fixture.hpp"

using namespace testing_pc;
namespace kb = pc::keyboard;

class KeyboardTest : public PcTest {};

TEST_F(KeyboardTest, AsciiAndAltCodesFollowTheAtTable) {
  struct Case {
    std::uint16_t got, want;
  } cases[] = {
      {kb::code_for_ascii('q'), 0x1071},  {kb::code_for_ascii('Q'), 0x1051},
      {kb::code_for_ascii('A'), 0x1E41},  {kb::code_for_ascii('a'), 0x1E61},
      {kb::code_for_ascii('+'), 0x0D2B},  {kb::code_for_ascii('-'), 0x0C2D},
      {kb::code_for_ascii('1'), 0x0231},  {kb::code_for_ascii('!'), 0x0221},
      {kb::code_for_ascii(' '), 0x3920},  {kb::code_for_ascii('\r'), 0x1C0D},
      {kb::code_for_ascii(0x1B), 0x011B}, {kb::code_for_ascii(0x7F), 0x0E08},
      {kb::code_for_ascii(0x08), 0x0E08}, {kb::code_for_ascii(0x01), 0x1E01},
      {kb::code_for_ascii(0x03), 0x2E03}, {kb::code_for_ascii('\t'), 0x0F09},
      {kb::code_for_alt('a'), 0x1E00},    {kb::code_for_alt('Q'), 0x1000},
      {kb::code_for_alt('1'), 0x7800},    {kb::code_for_alt('0'), 0x8100},
      {kb::code_for_alt('-'), 0x8200},    {kb::code_for_alt('='), 0x8300},
      {kb::code_for_alt('['), 0},         {kb::code_for_ascii(0x80), 0},
  };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    EXPECT_EQ(cases[i].got, cases[i].want) << "case " << i;
  }
}

TEST_F(KeyboardTest, ConsoleByteReadSplitsExtendedKeys) {
  kb::push(kb::kLeft);
  kb::push(0x1E61);
  EXPECT_TRUE(pc::console::kbhit());
  EXPECT_EQ(pc::console::getch(), 0);
  EXPECT_TRUE(pc::console::kbhit());  // the scan byte is still owed
  EXPECT_EQ(pc::console::getch(), 0x4B);
  EXPECT_EQ(pc::console::getch(), 'a');
  script().key(kb::kF1);  // a read with nothing queued waits for the script
  EXPECT_EQ(kb::read(), kb::kF1);
  EXPECT_THROW(kb::read(), pc::ScriptExhausted);
}
