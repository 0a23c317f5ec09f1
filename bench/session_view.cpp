// The view of a session with REP's cursor put right.
#include "bench/session_view.hpp"

namespace bench {

std::string RepCursorFix::filter(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (const char ch : bytes) {
    const auto c = static_cast<unsigned char>(ch);
    out += ch;
    switch (state_) {
      case State::Text:
        if (c == 0x1B) state_ = State::Escape;
        break;
      case State::Escape:
        state_ = c == '[' ? State::Csi : State::Text;
        plain_csi_ = true;
        if (c == 0x1B) state_ = State::Escape;
        break;
      case State::Csi:
        if (c >= 0x40 && c <= 0x7E) {  // the final byte
          if (c == 'b' && plain_csi_) out += "\x1b[D\x1b[C";
          state_ = State::Text;
        } else if (c == 0x1B) {
          state_ = State::Escape;
        } else if ((c >= 0x3C && c <= 0x3F) || (c >= 0x20 && c <= 0x2F)) {
          plain_csi_ = false;
        }
        break;
    }
  }
  return out;
}

void SessionView::catch_up() {
  const std::string& got = t_.output_since_mark();
  if (got.size() > fed_) vt_.feed(fix_.filter(std::string_view(got).substr(fed_)));
  fed_ = got.size();
}

void SessionView::mark() {
  catch_up();
  t_.mark();
  fed_ = 0;
}

const testing_pc::VtScreen& SessionView::screen() {
  catch_up();
  return vt_;
}

}  // namespace bench
