// Body rendering: into the message window or to the console.
#include "reader/body.hpp"

#include "platform/pc/console.hpp"
#include "reader/escapes.hpp"
#include "reader/format/body_markup.hpp"
#include "reader/long_step.hpp"
#include "reader/reader_state.hpp"
#include "wnlib/wnlib.hpp"

using namespace markup;

namespace {

// The bytes of the message window, handed to the library in runs: one call
// for a run writes what one call per byte wrote, for a fraction of the
// work. A window that does not exist gets one call per byte, so that the
// library reports each of them as before.
class WindowText {
 public:
  explicit WindowText(int window) : window_(window), runs_(wn_validtile(window, 0)) {}
  ~WindowText() { flush(); }
  WindowText(const WindowText&) = delete;
  WindowText& operator=(const WindowText&) = delete;

  void put(std::uint8_t c) {
    if (!runs_) {
      vs_printf(window_, 0, 15, 0, "%c", c);
      return;
    }
    run_[size_++] = static_cast<char>(c);
    if (size_ == kRun) flush();
  }

  void flush() {
    if (size_ == 0) return;
    vs_printf(window_, 0, 15, 0, "%.*s", static_cast<int>(size_), run_);
    size_ = 0;
  }

 private:
  static constexpr std::size_t kRun = 512;  // the library formats at most 999 bytes
  int window_;
  bool runs_;
  char run_[kRun];
  std::size_t size_ = 0;
};

void write_byte(WindowText& text, int mode, std::uint8_t c) {
  if (mode == RENDER_WINDOW) {
    if (c != kBackspace && c != 0) text.put(c);
  } else {
    pc::console::put(static_cast<char>(c));
  }
}

void write_space(WindowText& text, int mode) {
  if (mode == RENDER_WINDOW) {
    text.put(' ');
  } else {
    pc::console::put(' ');
  }
}

void colour_code(const BodyBytes& b, std::int64_t i) {
  // The digit may lie past the end of the body: it then counts as none.
  const char code[3] = {static_cast<char>(kColour), b.colour_digit(i), '\0'};
  print_colour_code(code, 0);
}

}  // namespace

bool render_body(int window, const msg_header&, int mode, std::span<const std::uint8_t> bytes,
                 int& line_count) {
  const BodyBytes b{bytes};
  std::int64_t& pos = reader_state.body_pos;
  WindowText text(window);
  std::int64_t since_check = 0;
  while (pos >= 0 && pos < b.size()) {
    if (++since_check > kStopCheckBytes) {
      since_check = 1;
      text.flush();  // what is shown is what was rendered
      if (long_step_stopped()) return false;
    }
    const std::uint8_t c = b.at(pos);
    if (b.line_end(pos)) {
      if (mode == RENDER_CONSOLE) print_escape("\x1b[0m");
    } else {
      if (c != kHidden && c != kCentre && c != kColour) write_byte(text, mode, c);
      if (c == kLF) ++line_count;
      if (c == kColour) {
        if (mode == RENDER_CONSOLE) colour_code(b, pos);
        ++pos;
      } else if (c == kCentre) {
        for (int n = centring_spaces(b, pos); n > 0; --n) write_space(text, mode);
      }
    }
    ++pos;
  }
  return true;
}
