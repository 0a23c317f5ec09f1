#include "fuzz/reader_keys.hpp"

#include "platform/pc/keyboard.hpp"
#include "reader/reply_list.hpp"

namespace fuzz {
namespace {

namespace kb = pc::keyboard;

// A code of 0 in the table is a left click at (col, row) instead.
struct Step {
  std::uint16_t code;
  int col = 0, row = 0;
};

constexpr Step kReaderSteps[] = {
    {kb::kEnter}, {kb::kEnter}, {kb::kEnter}, {kb::kPadPlus},  // next, most often
    {kb::kEsc}, {kb::kLowerQ}, {kb::kUpperQ},                   // quit: Esc, q, Q
    {kb::kLowerA}, {kb::kUpperA}, {kb::kAltA},                  // reply, reply with quote
    {kb::kLowerV}, {kb::kUpperV},                               // view in the console
    {kb::kSpace},                                               // skip the sub
    {kb::kF1}, {kb::kF2},                                       // sub and title lists
    {kb::kF3}, {kb::kPadMinus},                                 // back
    {kb::kHome}, {kb::kEnd}, {kb::kUp}, {kb::kDown},
    {kb::kPgUp}, {kb::kPgDn}, {kb::kLeft}, {kb::kRight},
    {kb::kDown}, {kb::kPgDn},
    {kb::kLowerH}, {kb::kUpperH},                               // help
    {kb::kLowerD},                                              // shell
    {kb::kBackspace}, {kb::kLowerT}, {kb::kLowerX}, {kb::kDigit1}, {kb::kTab},  // title typing
    {kb::kCtrlC}, {kb::kCtrlAt}, {kb::kDel}, {kb::kF11},        // nothing or a quit
    {0, 40, 12}, {0, 10, 14},                                   // clicks
    {kb::kUpperS}, {kb::kMainPlus}, {kb::kMainMinus},           // save; + and - as the keypad's
    {kb::kSlash}, {kb::kLowerN}, {kb::kUpperN},                 // search, again, backward
    {reply_keys::kUpperR}, {reply_keys::kLowerE}, {reply_keys::kLowerK},  // the reply list
};

constexpr Step kExtendedSteps[] = {
    {kb::kHome}, {kb::kEnd}, {kb::kUp}, {kb::kDown}, {kb::kLeft}, {kb::kRight},
    {kb::kPgUp}, {kb::kPgDn}, {kb::kIns}, {kb::kDel}, {kb::kF1}, {kb::kF2}, {kb::kF3},
    {kb::kAltA}, {kb::kPadPlus}, {kb::kPadMinus}, {kb::kF11}, {kb::kF10}, {kb::kShiftTab},
    {0, 1, 1}, {0, 79, 24},
};

template <std::size_t N>
void add(pc::HeadlessPresenter& script, const Step (&table)[N], std::uint8_t byte) {
  const Step& s = table[byte % N];
  if (s.code != 0) {
    script.key(s.code);
  } else {
    script.click(s.col, s.row);
  }
}

}  // namespace

void script_reader_keys(pc::HeadlessPresenter& script, std::span<const std::uint8_t> bytes) {
  script.reserve(bytes.size());
  for (std::uint8_t b : bytes) add(script, kReaderSteps, b);
}

void script_typed_keys(pc::HeadlessPresenter& script, std::span<const std::uint8_t> bytes) {
  script.reserve(bytes.size());
  for (std::uint8_t b : bytes) {
    if (b < 0x80) {
      const std::uint16_t code = kb::code_for_ascii(b);
      script.key(code != 0 ? code : b);
    } else if (b >= 0xE0) {
      const std::uint16_t alt = kb::code_for_alt(static_cast<std::uint8_t>('a' + (b - 0xE0) % 26));
      script.key(alt);
    } else {
      add(script, kExtendedSteps, b);
    }
  }
}

}  // namespace fuzz
