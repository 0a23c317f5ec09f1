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

// What the writer sent before it read the entry: for a terminal without one.
Sequences without_an_entry() {
  Sequences s = Sequences::bare();
  s.cuf = s.home = s.csr = s.dl = s.il = s.wrap_waits = true;
  return s;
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

Sequences sequences_of(const std::function<std::string(const char*)>& string_cap,
                       const std::function<bool(const char*)>& flag) {
  const auto is = [&string_cap](const char* name, std::string_view form) { return string_cap(name) == form; };
  Sequences s;
  s.el = is("el", "\x1b[K");
  s.ech = is("ech", "\x1b[%p1%dX");
  s.rep = is("rep", "%p1%c\x1b[%p2%{1}%-%db");
  s.hpa = is("hpa", "\x1b[%i%p1%dG");
  s.vpa = is("vpa", "\x1b[%i%p1%dd");
  s.cuf = is("cuf", "\x1b[%p1%dC");
  s.cub = is("cub", "\x1b[%p1%dD");
  s.cud = is("cud", "\x1b[%p1%dB");
  s.cuu = is("cuu", "\x1b[%p1%dA");
  s.bs = is("cub1", "\b");
  s.lf = is("cud1", "\n");
  s.cr = is("cr", "\r");
  s.home = is("home", "\x1b[H");
  s.csr = is("csr", "\x1b[%i%p1%d;%p2%dr");
  s.su = is("indn", "\x1b[%p1%dS");
  s.sd = is("rin", "\x1b[%p1%dT");
  s.dl = is("dl", "\x1b[%p1%dM");
  s.il = is("il", "\x1b[%p1%dL");
  s.ind = is("ind", "\n");
  s.ri = is("ri", "\x1bM");
  s.bce = flag("bce");
  s.single_offs = is("rmul", "\x1b[24m") || is("rmso", "\x1b[27m");
  s.wrap_waits = flag("xenl") || !flag("am");
  return s;
}

Capabilities capabilities_for(const char* term, int fd) {
  Capabilities caps;
  int err = 0;
  const bool have = setupterm(term, fd, &err) == 0;
  caps.found = have;
  caps.colours = colour_mode(have ? tigetnum("colors") : 8, std::getenv("NO_COLOR"));
  caps.sequences = have ? sequences_of([](const char* name) { return capability(name, true); },
                                       [](const char* name) { return tigetflag(name) > 0; })
                        : without_an_entry();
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
  // Everything is copied out: the entry is let go, so that each read does
  // not keep one more.
  if (have) {
    TERMINAL* const entry = cur_term;
    set_curterm(nullptr);
    del_curterm(entry);
  }
  return caps;
}

Capabilities read_capabilities(int fd) { return capabilities_for(nullptr, fd); }

}  // namespace pc
