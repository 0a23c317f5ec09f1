#include "platform/terminal/escape_delay.hpp"

namespace pc {

int escape_delay_ms(const char* escdelay) {
  if (escdelay == nullptr || *escdelay == '\0') return kDefaultEscapeDelayMs;
  int ms = 0;
  for (const char* p = escdelay; *p; ++p) {
    if (*p < '0' || *p > '9') return kDefaultEscapeDelayMs;
    ms = ms * 10 + (*p - '0');
    if (ms > kMaxEscapeDelayMs) return kDefaultEscapeDelayMs;
  }
  return ms;
}

}  // namespace pc
