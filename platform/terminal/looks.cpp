#include "platform/terminal/looks.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <span>

namespace pc {
namespace {

// PC colour order (blue, green, cyan, red, ...) to ANSI order (red, green,
// yellow, blue, ...).
constexpr int kAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// Blue, red and magenta: the hues that read as dark beside the others.
bool dark_hue(int colour) {
  const int hue = colour & 7;
  return hue == 1 || hue == 4 || hue == 5;
}

Look mono_look(int fg, int bg, bool blink) {
  Look l;
  l.blink = blink;
  l.reverse = bg != 0;  // a field, a bar or a box stays a block of its own
  if (fg == bg) {       // a foreground on its own background: nothing to see
    l.hidden = true;
    return l;
  }
  l.bold = (fg & 8) != 0;
  l.underline = dark_hue(fg);
  return l;
}

// The parameters of one SGR sequence: at most the four offs, the four
// renditions, the two colours and a reset.
class Params {
 public:
  void push_back(int v) { values_[size_++] = v; }
  void push_front(int v) {
    std::copy_backward(values_.begin(), values_.begin() + size_, values_.begin() + size_ + 1);
    values_[0] = v;
    ++size_;
  }
  bool empty() const { return size_ == 0; }
  std::span<const int> all() const { return {values_.data(), size_}; }

 private:
  std::array<int, 11> values_{};
  std::size_t size_ = 0;
};

std::string csi_m(const Params& params) {
  std::string out = "\x1b[";
  bool first = true;
  for (const int v : params.all()) {
    if (!first) out += ';';
    first = false;
    std::array<char, 12> digits{};
    const auto end = std::to_chars(digits.data(), digits.data() + digits.size(), v).ptr;
    out.append(digits.data(), end);
  }
  out += 'm';
  return out;
}

// What `to` needs beyond `from`: renditions to turn on and changed colours.
void add_ons(const Look& from, const Look& to, Params& params) {
  if (to.bold && !from.bold) params.push_back(1);
  if (to.underline && !from.underline) params.push_back(4);
  if (to.blink && !from.blink) params.push_back(5);
  if (to.reverse && !from.reverse) params.push_back(7);
  if (to.fg != from.fg) params.push_back(to.fg == 0 ? 39 : to.fg);
  if (to.bg != from.bg) params.push_back(to.bg == 0 ? 49 : to.bg);
}

std::string by_reset(const Look& to) {
  Params params;
  add_ons(Look{}, to, params);
  if (params.empty()) return "\x1b[m";
  params.push_front(0);
  return csi_m(params);
}

std::string by_single_offs(const Look& from, const Look& to) {
  Params params;
  if (from.bold && !to.bold) params.push_back(22);
  if (from.underline && !to.underline) params.push_back(24);
  if (from.blink && !to.blink) params.push_back(25);
  if (from.reverse && !to.reverse) params.push_back(27);
  add_ons(from, to, params);
  return csi_m(params);
}

bool needs_an_off(const Look& from, const Look& to) {
  return (from.bold && !to.bold) || (from.underline && !to.underline) || (from.blink && !to.blink) ||
         (from.reverse && !to.reverse) || (from.fg != 0 && to.fg == 0) || (from.bg != 0 && to.bg == 0);
}

}  // namespace

Look look_of(std::uint8_t attr, ColourMode mode) {
  const int fg = attr & 0x0F;
  const int bg = (attr >> 4) & 0x07;
  const bool blink = (attr & 0x80) != 0;
  if (mode == ColourMode::Mono) return mono_look(fg, bg, blink);
  Look l;
  l.blink = blink;
  l.bg = 40 + kAnsi[bg];
  if (fg < 8) {
    l.fg = 30 + kAnsi[fg];
  } else if (mode == ColourMode::Colours16) {
    l.fg = 90 + kAnsi[fg & 7];
  } else {
    l.fg = 30 + kAnsi[fg & 7];
    l.bold = true;
  }
  return l;
}

bool erase_keeps(const Look& look) { return !look.blink && !look.reverse && !look.underline; }

std::string sgr(const std::optional<Look>& from, const Look& to, bool single_offs) {
  const Look want = to.pen();
  if (!from) return by_reset(want);
  const Look have = from->pen();
  if (have == want) return {};
  std::string reset = by_reset(want);
  if (!needs_an_off(have, want)) {
    std::string step = by_single_offs(have, want);
    return step.size() <= reset.size() ? step : reset;
  }
  if (!single_offs) return reset;
  std::string step = by_single_offs(have, want);
  return step.size() < reset.size() ? step : reset;
}

}  // namespace pc
