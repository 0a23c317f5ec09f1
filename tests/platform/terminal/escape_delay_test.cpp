#include "platform/terminal/escape_delay.hpp"

#include <gtest/gtest.h>

namespace {

using pc::kDefaultEscapeDelayMs;

TEST(EscapeDelayTest, EscdelayInMillisecondsOrTheDefault) {
  struct Case {
    const char* value;  // null: unset
    int ms;
  };
  const Case cases[] = {
      {nullptr, kDefaultEscapeDelayMs},
      {"", kDefaultEscapeDelayMs},
      {"25", 25},
      {"0", 0},  // no wait: a lone ESC is Esc at once
      {"007", 7},
      {"1000", 1000},
      {"10000", 10000},
      {"10001", kDefaultEscapeDelayMs},  // beyond the limit
      {"99999999999999999999", kDefaultEscapeDelayMs},  // would overflow an int
      {"-5", kDefaultEscapeDelayMs},
      {"+5", kDefaultEscapeDelayMs},
      {" 25", kDefaultEscapeDelayMs},
      {"25 ", kDefaultEscapeDelayMs},
      {"25ms", kDefaultEscapeDelayMs},
      {"0x19", kDefaultEscapeDelayMs},
      {"2.5", kDefaultEscapeDelayMs},
      {"fast", kDefaultEscapeDelayMs},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(pc::escape_delay_ms(c.value), c.ms) << (c.value ? c.value : "(unset)");
  }
}

}  // namespace
