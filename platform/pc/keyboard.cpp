// The keyboard BIOS stand-in: a queue of PC/AT key codes.
#include "platform/pc/keyboard.hpp"

#include <array>
#include <deque>

#include "platform/pc/video.hpp"
#include "platform/pc/wait.hpp"

namespace pc::keyboard {
namespace {

struct Queue {
  std::deque<std::uint16_t> codes;
  bool scan_owed = false;
  std::uint8_t scan = 0;
};

Queue& q() {
  static Queue queue;
  return queue;
}

// Scan codes of the printable ASCII characters, US layout (0 = none).
constexpr std::array<std::uint8_t, 128> kScan = [] {
  std::array<std::uint8_t, 128> t{};
  auto set = [&t](const char* chars, std::uint8_t scan) {
    for (const char* c = chars; *c; ++c) t[static_cast<unsigned char>(*c)] = scan;
  };
  set(" ", 0x39);
  set("1!", 0x02); set("2@", 0x03); set("3#", 0x04); set("4$", 0x05); set("5%", 0x06);
  set("6^", 0x07); set("7&", 0x08); set("8*", 0x09); set("9(", 0x0A); set("0)", 0x0B);
  set("-_", 0x0C); set("=+", 0x0D); set("[{", 0x1A); set("]}", 0x1B); set(";:", 0x27);
  set("'\"", 0x28); set("`~", 0x29); set("\\|", 0x2B); set(",<", 0x33); set(".>", 0x34);
  set("/?", 0x35);
  set("qQ", 0x10); set("wW", 0x11); set("eE", 0x12); set("rR", 0x13); set("tT", 0x14);
  set("yY", 0x15); set("uU", 0x16); set("iI", 0x17); set("oO", 0x18); set("pP", 0x19);
  set("aA", 0x1E); set("sS", 0x1F); set("dD", 0x20); set("fF", 0x21); set("gG", 0x22);
  set("hH", 0x23); set("jJ", 0x24); set("kK", 0x25); set("lL", 0x26); set("zZ", 0x2C);
  set("xX", 0x2D); set("cC", 0x2E); set("vV", 0x2F); set("bB", 0x30); set("nN", 0x31);
  set("mM", 0x32);
  return t;
}();

std::uint16_t make(std::uint8_t scan, std::uint8_t ch) {
  return static_cast<std::uint16_t>(scan << 8 | ch);
}

}  // namespace

// Emptied in place: a new deque would allocate its first block again.
void reset() {
  Queue& k = q();
  k.codes.clear();
  k.scan_owed = false;
  k.scan = 0;
}

void push(std::uint16_t code) {
  if (code != 0) q().codes.push_back(code);
}

bool has_key() { return !q().codes.empty(); }

std::uint16_t read() {
  while (q().codes.empty()) wait::block();
  const std::uint16_t code = q().codes.front();
  q().codes.pop_front();
  wait::busy();
  return code;
}

std::optional<std::uint16_t> peek() {
  wait::poll();
  if (q().codes.empty()) return std::nullopt;
  return q().codes.front();
}

bool pending_scan() { return q().scan_owed; }

bool byte_waiting() {
  const Queue& k = q();
  return k.scan_owed || !k.codes.empty();
}

std::uint8_t read_byte() {
  Queue& k = q();
  if (k.scan_owed) {
    k.scan_owed = false;
    return k.scan;
  }
  const std::uint16_t code = read();
  const auto ch = static_cast<std::uint8_t>(code & 0xFF);
  if (ch == 0) {
    k.scan_owed = true;
    k.scan = static_cast<std::uint8_t>(code >> 8);
  }
  return ch;
}

std::uint16_t flags() {
  return static_cast<std::uint16_t>(video::bda(video::kBdaKeyboardFlags + 1) << 8 |
                                    video::bda(video::kBdaKeyboardFlags));
}

std::uint16_t code_for_ascii(std::uint8_t ch) {
  switch (ch) {
    case 0x00: return 0x0300;  // Ctrl+@
    case 0x08: case 0x7F: return kBackspace;
    case 0x09: return kTab;
    case 0x0A: return 0x1C0A;  // Ctrl+Enter
    case 0x0D: return kEnter;
    case 0x1B: return kEsc;
    case 0x1C: return 0x2B1C;
    case 0x1D: return 0x1B1D;
    case 0x1E: return 0x071E;
    case 0x1F: return 0x0C1F;
    default: break;
  }
  if (ch < 0x20) return make(kScan['a' + ch - 1], ch);  // Ctrl+letter
  if (ch < 0x80 && kScan[ch] != 0) return make(kScan[ch], ch);
  return 0;
}

std::uint16_t code_for_alt(std::uint8_t ch) {
  if (ch >= 'A' && ch <= 'Z') ch = static_cast<std::uint8_t>(ch - 'A' + 'a');
  if (ch >= 'a' && ch <= 'z') return make(kScan[ch], 0);
  if (ch >= '1' && ch <= '9') return make(static_cast<std::uint8_t>(0x78 + ch - '1'), 0);
  if (ch == '0') return 0x8100;
  if (ch == '-') return 0x8200;
  if (ch == '=') return 0x8300;
  return 0;
}

}  // namespace pc::keyboard
