// A terminal emulator screen (libvterm) for tests: bytes in, cells out, as a
// person at a terminal would see them.
#pragma once
#include <string>
#include <string_view>

struct VTerm;
struct VTermScreen;

namespace testing_pc {

class VtScreen {
 public:
  VtScreen(int rows, int cols);
  ~VtScreen();
  VtScreen(const VtScreen&) = delete;
  VtScreen& operator=(const VtScreen&) = delete;

  void feed(std::string_view bytes);
  void resize(int rows, int cols);
  int rows() const { return rows_; }
  int cols() const { return cols_; }

  struct Cell {
    std::string text;      // the glyph as UTF-8 ("" for an empty cell)
    int fg = -1, bg = -1;  // palette index; -1 for the default colour
    bool bold = false, blink = false, reverse = false, underline = false;
  };
  Cell cell(int col, int row) const;
  std::string row_text(int row) const;  // empty cells as blanks, trailing blanks cut
  std::string text() const;             // all rows, each ending in '\n'
  bool contains(std::string_view needle) const;

  struct Cursor {
    int col, row;
    bool visible;
  };
  Cursor cursor() const;
  bool altscreen() const { return altscreen_; }
  int mouse_mode() const { return mouse_mode_; }  // 0 off, 1 clicks, 2 drags, 3 any motion

 private:
  static int on_termprop(int prop, void* value, void* user);

  VTerm* vt_ = nullptr;
  VTermScreen* screen_ = nullptr;
  int rows_, cols_;
  bool cursor_visible_ = true;
  bool altscreen_ = false;
  int mouse_mode_ = 0;
};

// UTF-8 of one code point.
std::string utf8(char32_t cp);

}  // namespace testing_pc
