// Terminal input to PC key codes and mouse events.
//
// One escape sequence at a time is collected in buf_ (bounded); a complete
// one is decoded into at most one event. Sequences we do not know, and
// sequences that outgrow the buffer, are dropped whole.
#include "platform/terminal/input_decoder.hpp"

#include <algorithm>
#include <array>
#include <utility>
#include <optional>

#include "platform/pc/cp437.hpp"
#include "platform/pc/keyboard.hpp"
#include "platform/pc/mouse.hpp"

namespace pc {
namespace {

constexpr std::size_t kMaxSequence = 64;
constexpr char kEscChar = '\x1b';

// Modifier bits as we keep them.
enum : unsigned { kShift = 1, kAlt = 2, kCtrl = 4 };

// Keys that arrive as escape sequences, before modifiers.
enum class TermKey {
  None, F1, F2, F3, F4, F5, F6, F7, F8, F9, F10,
  Home, Up, PgUp, Left, Right, End, Down, PgDn, Ins, Del, BackTab,
};

TermKey function_key(int n) {  // 1-based
  return static_cast<TermKey>(static_cast<int>(TermKey::F1) + n - 1);
}

void emit_key(std::vector<InputEvent>& out, std::uint16_t code) {
  if (code != 0) out.push_back({InputEvent::Key, code});
}

// xterm's modifier parameter: 1 + (shift 1, alt 2, ctrl 4, meta 8).
unsigned mods_from_param(int m) {
  if (m <= 1) return 0;
  const unsigned bits = static_cast<unsigned>(m - 1);
  unsigned mods = 0;
  if (bits & 1) mods |= kShift;
  if (bits & (2 | 8)) mods |= kAlt;
  if (bits & 4) mods |= kCtrl;
  return mods;
}

// The PC code of a key with modifiers; 0 when the BIOS reports none. Alt
// wins over Ctrl, Ctrl over Shift, as on the PC.
std::uint16_t pc_code(TermKey k, unsigned mods) {
  if (k >= TermKey::F1 && k <= TermKey::F10) {
    const int n = static_cast<int>(k) - static_cast<int>(TermKey::F1);
    const int base = (mods & kAlt) ? 0x6800 : (mods & kCtrl) ? 0x5E00 : (mods & kShift) ? 0x5400 : 0x3B00;
    return static_cast<std::uint16_t>(base + (n << 8));
  }
  if (mods & kAlt) return 0;
  if (mods & kCtrl) {
    switch (k) {
      case TermKey::Left: return 0x7300;
      case TermKey::Right: return 0x7400;
      case TermKey::End: return 0x7500;
      case TermKey::PgDn: return 0x7600;
      case TermKey::Home: return 0x7700;
      case TermKey::PgUp: return 0x8400;
      default: return 0;
    }
  }
  switch (k) {
    case TermKey::Home: return keyboard::kHome;
    case TermKey::Up: return keyboard::kUp;
    case TermKey::PgUp: return keyboard::kPgUp;
    case TermKey::Left: return keyboard::kLeft;
    case TermKey::Right: return keyboard::kRight;
    case TermKey::End: return keyboard::kEnd;
    case TermKey::Down: return keyboard::kDown;
    case TermKey::PgDn: return keyboard::kPgDn;
    case TermKey::Ins: return keyboard::kIns;
    case TermKey::Del: return keyboard::kDel;
    case TermKey::BackTab: return 0x0F00;
    default: return 0;
  }
}

// The numeric parameters of a sequence, kept in place: a sequence that is
// decoded holds at most kMaxSequence bytes, so no more parameters than that.
class Params {
 public:
  // False when there is no room left.
  bool push_back(int v) {
    if (size_ == values_.size()) return false;
    values_[size_++] = v;
    return true;
  }
  std::size_t size() const { return size_; }
  bool empty() const { return size_ == 0; }
  int back() const { return values_[size_ - 1]; }
  int operator[](std::size_t i) const { return values_[i]; }

 private:
  std::array<int, kMaxSequence> values_{};
  std::size_t size_ = 0;
};

// Numeric parameters "1;5" (an empty field is -1); nullopt when something
// else is in there.
std::optional<Params> parse_params(std::string_view s) {
  Params params;
  if (s.empty()) return params;
  int value = -1;
  for (char c : s) {
    if (c >= '0' && c <= '9') {
      value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), 100000);
    } else if (c == ';') {
      if (!params.push_back(value)) return std::nullopt;
      value = -1;
    } else {
      return std::nullopt;
    }
  }
  if (!params.push_back(value)) return std::nullopt;
  return params;
}

int param(const Params& p, std::size_t i, int fallback) {
  return i < p.size() && p[i] >= 0 ? p[i] : fallback;
}

// ESC [ n ~ (and rxvt's $ ^ @ finals): the key numbers of the VT220 block
// and the function keys. rxvt and the Linux console number Shift+F3..F10
// as F13..F20 (25~ .. 34~); 23~ and 24~ are F11 and F12, which have no code.
TermKey tilde_key(int n, unsigned& mods) {
  switch (n) {
    case 1: case 7: return TermKey::Home;
    case 2: return TermKey::Ins;
    case 3: return TermKey::Del;
    case 4: case 8: return TermKey::End;
    case 5: return TermKey::PgUp;
    case 6: return TermKey::PgDn;
    default: break;
  }
  if (n >= 11 && n <= 15) return function_key(n - 10);
  if (n >= 17 && n <= 21) return function_key(n - 11);
  constexpr int kShifted[][2] = {{25, 3}, {26, 4}, {28, 5}, {29, 6}, {31, 7}, {32, 8}, {33, 9}, {34, 10}};
  for (const auto& [num, fn] : kShifted) {
    if (n == num) {
      mods |= kShift;
      return function_key(fn);
    }
  }
  return TermKey::None;
}

TermKey letter_key(char final) {
  switch (final) {
    case 'A': return TermKey::Up;
    case 'B': return TermKey::Down;
    case 'C': return TermKey::Right;
    case 'D': return TermKey::Left;
    case 'H': return TermKey::Home;
    case 'F': return TermKey::End;
    case 'P': return TermKey::F1;
    case 'Q': return TermKey::F2;
    case 'R': return TermKey::F3;
    case 'S': return TermKey::F4;
    default: return TermKey::None;
  }
}

// The PC keypad with Num Lock on: digits and '.' with the keypad's scan codes.
std::uint16_t keypad_digit(char final) {
  constexpr std::uint16_t kDigits[] = {0x5230, 0x4F31, 0x5032, 0x5133, 0x4B34,
                                       0x4C35, 0x4D36, 0x4737, 0x4838, 0x4939};
  return kDigits[final - 'p'];
}

// SS3 keypad keys in application mode; 0 when the final is not one.
std::uint16_t keypad_key(char final, bool linux_keypad) {
  if (final >= 'p' && final <= 'y') return keypad_digit(final);
  switch (final) {
    case 'j': return 0x372A;
    case 'k': return keyboard::kPadPlus;
    case 'm': return keyboard::kPadMinus;
    case 'n': return 0x532E;
    case 'o': return 0x352F;
    case 'M': return keyboard::kEnter;
    default: break;
  }
  if (!linux_keypad) return 0;
  switch (final) {
    case 'l': return keyboard::kPadPlus;
    case 'S': return keyboard::kPadMinus;
    case 'R': return 0x372A;
    case 'Q': return 0x352F;
    default: return 0;
  }
}

bool is_keypad_final(char final, bool linux_keypad) {
  if (linux_keypad && final == 'P') return true;  // the console's Num Lock key
  return keypad_key(final, linux_keypad) != 0;
}

std::uint16_t button_bit(int button) {
  switch (button) {
    case 0: return 1;  // left
    case 1: return 4;  // middle
    case 2: return 2;  // right
    default: return 0;
  }
}

// UTF-8 sequence length from its lead byte; 0 for a byte that cannot lead.
std::size_t utf8_length(std::uint8_t lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return 2;
  if (lead >= 0xE0 && lead <= 0xEF) return 3;
  if (lead >= 0xF0 && lead <= 0xF4) return 4;
  return 0;
}

char32_t utf8_decode(std::string_view s) {
  const auto b = [&s](std::size_t i) { return static_cast<char32_t>(static_cast<std::uint8_t>(s[i])); };
  if (s.size() == 2) return (b(0) & 0x1F) << 6 | (b(1) & 0x3F);
  if (s.size() == 3) return (b(0) & 0x0F) << 12 | (b(1) & 0x3F) << 6 | (b(2) & 0x3F);
  return (b(0) & 0x07) << 18 | (b(1) & 0x3F) << 12 | (b(2) & 0x3F) << 6 | (b(3) & 0x3F);
}

// A typed character of the upper half of code page 437 (accented letters and
// the like): its CP437 byte with scan code 0, as a PC with a national
// keyboard gives it. Anything else has no code.
std::uint16_t cp437_key(char32_t cp) {
  // The upper half's code points in order, each with its byte.
  static const auto kByCodePoint = [] {
    std::array<std::pair<char32_t, std::uint8_t>, 128> t{};
    for (std::size_t i = 0; i < t.size(); ++i) {
      const auto b = static_cast<std::uint8_t>(0x80 + i);
      t[i] = {cp437_to_unicode(b), b};
    }
    std::sort(t.begin(), t.end());
    return t;
  }();
  const auto it = std::lower_bound(kByCodePoint.begin(), kByCodePoint.end(), std::pair{cp, std::uint8_t{0}});
  return it != kByCodePoint.end() && it->first == cp ? it->second : 0;
}

struct Mouse {
  int button_code, x, y;
  bool release;
};

// The wheel bit of a report of button 64 (up) or 65 (down), modifiers
// aside; 0 for any other report. A wheel has no release.
std::uint16_t wheel_bit(const Mouse& m) {
  if (m.button_code < 0 || m.release || (m.button_code & (32 | 128)) || !(m.button_code & 64)) return 0;
  switch (m.button_code & 3) {
    case 0: return mouse::kWheelUp;
    case 1: return mouse::kWheelDown;
    default: return 0;  // 66 and 67: the wheel tilted sideways
  }
}

// Applies a mouse report to the held buttons; false for reports we ignore
// (the wheel, taken apart, and extra buttons).
bool apply_mouse(const Mouse& m, std::uint16_t& buttons) {
  if (m.button_code < 0 || (m.button_code & (64 | 128))) return false;
  const int button = m.button_code & 3;
  if (button == 3) {
    buttons = 0;  // motion with nothing held, or a release that names no button
  } else if (m.release) {
    buttons &= static_cast<std::uint16_t>(~button_bit(button));
  } else {
    buttons |= button_bit(button);  // a press, or motion with it held
  }
  return true;
}

// The event of a report at a valid cell: a notch of the wheel with the
// buttons held as they are, or the buttons after the report.
void mouse_event(const Mouse& m, std::uint16_t& buttons, std::vector<InputEvent>& out) {
  if (m.x < 0 || m.y < 0) return;
  if (const std::uint16_t wheel = wheel_bit(m)) {
    out.push_back({InputEvent::Mouse, 0, m.x, m.y, static_cast<std::uint16_t>(buttons | wheel)});
  } else if (apply_mouse(m, buttons)) {
    out.push_back({InputEvent::Mouse, 0, m.x, m.y, buttons});
  }
}

}  // namespace

void InputDecoder::feed(std::string_view bytes, std::vector<InputEvent>& out) {
  for (char c : bytes) step(static_cast<std::uint8_t>(c), out);
}

void InputDecoder::step(std::uint8_t byte, std::vector<InputEvent>& out) {
  if (buf_.empty()) {
    if (byte == 0x1B) {
      buf_.push_back(kEscChar);
    } else if (byte < 0x80) {
      emit_key(out, keyboard::code_for_ascii(byte));
    } else if (utf8_length(byte) != 0) {
      buf_.push_back(static_cast<char>(byte));
    }
    return;
  }
  if (buf_[0] == kEscChar) {
    escape_step(byte, out);
  } else {
    utf8_step(byte, out);
  }
}

void InputDecoder::utf8_step(std::uint8_t byte, std::vector<InputEvent>& out) {
  if ((byte & 0xC0) != 0x80) {  // broken sequence: drop it, take the byte afresh
    buf_.clear();
    step(byte, out);
    return;
  }
  buf_.push_back(static_cast<char>(byte));
  if (buf_.size() < utf8_length(static_cast<std::uint8_t>(buf_[0]))) return;
  emit_key(out, cp437_key(utf8_decode(buf_)));
  buf_.clear();
}

void InputDecoder::escape_step(std::uint8_t byte, std::vector<InputEvent>& out) {
  const bool meta = buf_.size() >= 2 && buf_[1] == kEscChar;
  const std::size_t body_at = meta ? 2 : 1;
  std::string_view body = buf_;
  body.remove_prefix(body_at);  // the buffer holds the introducer
  const char c = static_cast<char>(byte);

  if (body.empty()) {
    if (byte == 0x1B) {
      if (meta) emit_key(out, keyboard::kEsc);  // ESC ESC ESC: the first is a key
      else buf_.push_back(kEscChar);            // ESC ESC: Alt held with a sequence, or two Escs
      return;
    }
    if (c == '[' || c == 'O') {
      buf_.push_back(c);
      return;
    }
    if (meta) emit_key(out, keyboard::kEsc);
    buf_.clear();
    if (byte >= 0x20 && byte < 0x7F) {
      emit_key(out, keyboard::code_for_alt(byte));
    } else if (byte >= 0x80) {
      step(byte, out);  // Alt with a non-ASCII character: the character alone
    }
    // ESC with a control byte or DEL: Alt+Ctrl keys, no code.
    return;
  }

  if (buf_.size() >= kMaxSequence) {
    overlong_ = true;
    buf_.resize(body_at + 1);  // keep the introducer; the rest is lost anyway
  }

  std::string_view rest = body;
  rest.remove_prefix(1);
  const bool csi = body[0] == '[';
  if (csi && rest.empty() && (c == '[' || c == 'M')) {  // Linux F1-F5, or X10 mouse
    buf_.push_back(c);
    return;
  }
  if (csi && rest == "[") {
    buf_.push_back(c);
    finish_sequence(out);
    return;
  }
  if (csi && !rest.empty() && rest[0] == 'M') {  // X10 mouse: three raw bytes
    buf_.push_back(c);
    if (rest.size() + 1 == 4) finish_sequence(out);
    return;
  }

  if (byte >= 0x30 && byte <= 0x3F) {
    buf_.push_back(c);
    return;
  }
  const bool rxvt_final =
      csi && c == '$' && !rest.empty() && rest.find_first_not_of("0123456789;") == std::string_view::npos;
  if (rxvt_final || (byte >= 0x40 && byte <= 0x7E)) {
    buf_.push_back(c);
    finish_sequence(out);
    return;
  }
  if (csi && byte >= 0x20 && byte <= 0x2F) {  // intermediate byte
    buf_.push_back(c);
    return;
  }
  // A control byte or a non-ASCII byte breaks the sequence off: the sequence
  // is dropped and the byte counts on its own.
  buf_.clear();
  overlong_ = false;
  step(byte, out);
}

void InputDecoder::finish_sequence(std::vector<InputEvent>& out) {
  if (!overlong_) decode_sequence(buf_, out);
  buf_.clear();
  overlong_ = false;
}

void InputDecoder::decode_sequence(std::string_view seq, std::vector<InputEvent>& out) {
  const bool meta = seq.size() >= 2 && seq[1] == kEscChar;
  const std::string_view body = seq.substr(meta ? 2 : 1);
  unsigned mods = meta ? unsigned{kAlt} : 0u;
  const char final = body.back();

  if (body[0] == 'O') {  // SS3
    const auto params = parse_params(body.substr(1, body.size() - 2));
    if (!params) return;
    if (!params->empty()) mods |= mods_from_param(params->back());
    if (is_keypad_final(final, linux_keypad_)) {
      if (!(mods & (kAlt | kCtrl))) emit_key(out, keypad_key(final, linux_keypad_));
      return;
    }
    if (final >= 'a' && final <= 'd') {  // rxvt: Ctrl with a cursor key
      emit_key(out, pc_code(letter_key(static_cast<char>(final - 'a' + 'A')), mods | kCtrl));
      return;
    }
    emit_key(out, pc_code(letter_key(final), mods));
    return;
  }

  const std::string_view inner = body.substr(1, body.size() - 2);
  if (inner == "[") {  // Linux console F1-F5: ESC [ [ A .. E
    if (final >= 'A' && final <= 'E') emit_key(out, pc_code(function_key(final - 'A' + 1), mods));
    return;
  }
  if (!inner.empty() && inner[0] == 'M' && body.size() == 5) {  // X10 mouse
    const auto raw = [&body](std::size_t i) { return static_cast<std::uint8_t>(body[i]) - 32; };
    const Mouse m{raw(2), raw(3) - 1, raw(4) - 1, false};  // button 3 is the release
    mouse_event(m, buttons_, out);
    return;
  }

  char prefix = 0;
  std::string_view params_text = inner;
  if (!params_text.empty() && std::string_view("<=>?").find(params_text[0]) != std::string_view::npos) {
    prefix = params_text[0];
    params_text.remove_prefix(1);
  }
  const auto params = parse_params(params_text);
  if (!params) return;  // intermediates, sub-parameters: nothing we know

  if (prefix == '<' && (final == 'M' || final == 'm')) {  // SGR mouse
    if (params->size() != 3) return;
    mouse_event(Mouse{(*params)[0], (*params)[1] - 1, (*params)[2] - 1, final == 'm'}, buttons_, out);
    return;
  }
  if (prefix != 0) return;

  switch (final) {
    case '~': case '$': case '^': case '@': {
      if (final == '$') mods |= kShift;
      if (final == '^') mods |= kCtrl;
      if (final == '@') mods |= kCtrl | kShift;
      mods |= mods_from_param(param(*params, 1, 1));
      const TermKey k = tilde_key(param(*params, 0, 0), mods);
      if (k != TermKey::None) emit_key(out, pc_code(k, mods));
      return;
    }
    case 'Z':
      emit_key(out, pc_code(TermKey::BackTab, mods));
      return;
    case 'a': case 'b': case 'c': case 'd':  // rxvt: Shift with a cursor key
      emit_key(out, pc_code(letter_key(static_cast<char>(final - 'a' + 'A')), mods | kShift));
      return;
    default:
      break;
  }
  const TermKey k = letter_key(final);
  if (k == TermKey::None) return;
  const int m = params->size() >= 2 ? param(*params, 1, 1) : param(*params, 0, 1);
  emit_key(out, pc_code(k, mods | mods_from_param(m)));
}

void InputDecoder::flush_pending(std::vector<InputEvent>& out) {
  const std::string_view seq = buf_;
  // A broken UTF-8 character, or a sequence that outgrew the buffer, is dropped.
  if (!seq.empty() && seq[0] == kEscChar && !overlong_) {
    const bool meta = seq.size() >= 2 && seq[1] == kEscChar;
    const std::string_view body = seq.substr(meta ? 2 : 1);
    if (meta) emit_key(out, keyboard::kEsc);
    if (body.empty()) {
      emit_key(out, keyboard::kEsc);
    } else if (body.size() == 1) {  // ESC O or ESC [ alone: Alt with that key
      emit_key(out, keyboard::code_for_alt(static_cast<std::uint8_t>(body[0])));
    }
    // A sequence cut short is dropped.
  }
  buf_.clear();
  overlong_ = false;
}

}  // namespace pc
