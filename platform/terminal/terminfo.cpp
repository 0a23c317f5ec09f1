#include "platform/terminal/terminfo.hpp"

#include <cstdlib>

// Last: it defines every capability name (lines, buttons, ...) as a macro.
#include <term.h>

namespace pc {
namespace {

// A string capability without its padding; "" if absent.
std::string capability(const char* name, bool have_terminfo) {
  if (!have_terminfo) return {};
  const char* s = tigetstr(name);
  if (s == nullptr || s == reinterpret_cast<const char*>(-1)) return {};
  return without_padding(s);
}

}  // namespace

std::string without_padding(std::string_view s) {
  std::string out;
  for (std::size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '$' && i + 1 < s.size() && s[i + 1] == '<') {
      const std::size_t end = s.find('>', i);
      if (end != std::string_view::npos) {
        i = end;
        continue;
      }
    }
    out += s[i];
  }
  return out;
}

ColourMode colour_mode(int colours, const char* no_colour) {
  if ((no_colour && *no_colour) || colours < 8) return ColourMode::Mono;
  if (colours < 16) return ColourMode::Colours8;
  return ColourMode::Colours16;
}

Capabilities read_capabilities(int fd) {
  Capabilities caps;
  int err = 0;
  const bool have = setupterm(nullptr, fd, &err) == 0;
  caps.colours = colour_mode(have ? tigetnum("colors") : 8, std::getenv("NO_COLOR"));
  caps.smcup = capability("smcup", have);
  caps.rmcup = capability("rmcup", have);
  caps.smkx = capability("smkx", have);
  caps.rmkx = capability("rmkx", have);
  caps.civis = capability("civis", have);
  caps.cnorm = capability("cnorm", have);
  if (!have) {
    caps.smcup = "\x1b[?1049h";
    caps.rmcup = "\x1b[?1049l";
  }
  if (caps.smkx.empty()) caps.smkx = "\x1b[?1h\x1b=";
  if (caps.rmkx.empty()) caps.rmkx = "\x1b[?1l\x1b>";
  if (caps.civis.empty()) caps.civis = "\x1b[?25l";
  if (caps.cnorm.empty()) caps.cnorm = "\x1b[?25h";
  // The Linux console's F1 is ESC [ [ A; its keypad then has its own keys.
  caps.linux_keypad = capability("kf1", have) == "\x1b[[A";
  return caps;
}

}  // namespace pc
