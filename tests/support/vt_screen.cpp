#include "support/vt_screen.hpp"

#include <vterm.h>

#include "platform/pc/cp437.hpp"

namespace testing_pc {
namespace {

int colour_index(const VTermColor& c, bool is_fg) {
  if (is_fg ? VTERM_COLOR_IS_DEFAULT_FG(&c) : VTERM_COLOR_IS_DEFAULT_BG(&c)) return -1;
  if (VTERM_COLOR_IS_INDEXED(&c)) return c.indexed.idx;
  return -2;  // an RGB colour: none of ours
}

}  // namespace

std::string utf8(char32_t cp) { return pc::utf8_encode(cp); }

int VtScreen::on_termprop(int prop, void* value, void* user) {
  auto* self = static_cast<VtScreen*>(user);
  const auto* v = static_cast<const VTermValue*>(value);
  if (prop == VTERM_PROP_CURSORVISIBLE) self->cursor_visible_ = v->boolean != 0;
  if (prop == VTERM_PROP_ALTSCREEN) self->altscreen_ = v->boolean != 0;
  if (prop == VTERM_PROP_MOUSE) self->mouse_mode_ = v->number;
  return 1;
}

VtScreen::VtScreen(int rows, int cols) : rows_(rows), cols_(cols) {
  vt_ = vterm_new(rows, cols);
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  static const VTermScreenCallbacks callbacks = [] {
    VTermScreenCallbacks cb{};
    cb.settermprop = [](VTermProp prop, VTermValue* val, void* user) {
      return VtScreen::on_termprop(static_cast<int>(prop), val, user);
    };
    return cb;
  }();
  vterm_screen_set_callbacks(screen_, &callbacks, this);
  vterm_screen_enable_altscreen(screen_, 1);
  vterm_screen_reset(screen_, 1);
}

VtScreen::~VtScreen() { vterm_free(vt_); }

void VtScreen::feed(std::string_view bytes) {
  if (!bytes.empty()) vterm_input_write(vt_, bytes.data(), bytes.size());
}

void VtScreen::resize(int rows, int cols) {
  rows_ = rows;
  cols_ = cols;
  vterm_set_size(vt_, rows, cols);
}

VtScreen::Cell VtScreen::cell(int col, int row) const {
  VTermScreenCell c{};
  Cell out;
  if (!vterm_screen_get_cell(screen_, VTermPos{row, col}, &c)) return out;
  for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && c.chars[i] != 0; ++i) out.text += utf8(c.chars[i]);
  out.fg = colour_index(c.fg, true);
  out.bg = colour_index(c.bg, false);
  out.bold = c.attrs.bold;
  out.blink = c.attrs.blink;
  out.reverse = c.attrs.reverse;
  out.underline = c.attrs.underline != 0;
  return out;
}

std::string VtScreen::row_text(int row) const {
  std::string s;
  for (int c = 0; c < cols_; ++c) {
    const std::string t = cell(c, row).text;
    s += t.empty() ? " " : t;
  }
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

std::string VtScreen::text() const {
  std::string s;
  for (int r = 0; r < rows_; ++r) s += row_text(r) + "\n";
  return s;
}

bool VtScreen::contains(std::string_view needle) const {
  return text().find(needle) != std::string::npos;
}

VtScreen::Cursor VtScreen::cursor() const {
  VTermPos pos{};
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return {pos.col, pos.row, cursor_visible_};
}

}  // namespace testing_pc
