// The control sequences a terminal has besides cursor addressing (CSI r;c H)
// and SGR. Each is only ever sent in its ECMA-48 / VT100 form, and only when
// the terminal's entry has it in that form; the defaults are xterm's.
#pragma once

namespace pc {

struct Sequences {
  bool el = true;           // CSI K      erase to the end of the line
  bool ech = true;          // CSI n X    erase n characters
  bool rep = true;          // CSI n b    repeat the last character n times
  bool hpa = true;          // CSI n G    to column n
  bool vpa = true;          // CSI n d    to row n
  bool cuf = true;          // CSI n C    right
  bool cub = true;          // CSI n D    left
  bool cud = true;          // CSI n B    down
  bool cuu = true;          // CSI n A    up
  bool bs = true;           // BS         one left
  bool lf = true;           // LF         one down (the output is not post-processed)
  bool cr = true;           // CR         to column 1
  bool home = true;         // CSI H      to row 1, column 1
  bool csr = true;          // CSI t;b r  scroll region (the cursor goes home)
  bool su = true;           // CSI n S    scroll the region up
  bool sd = true;           // CSI n T    scroll the region down
  bool dl = true;           // CSI n M    delete lines
  bool il = true;           // CSI n L    insert lines
  bool ind = true;          // LF on the region's last row scrolls it up
  bool ri = true;           // ESC M on its first row scrolls it down
  bool bce = true;          // erasing fills with the pen's background
  bool single_offs = true;  // SGR 22, 24, 25, 27, 39, 49 turn one rendition off
  bool wrap_waits = true;   // after the last column the cursor stays on its row (xenl)

  // Cursor addressing and SGR only.
  static constexpr Sequences bare() {
    return Sequences{false, false, false, false, false, false, false, false, false, false, false, false,
                     false, false, false, false, false, false, false, false, false, false, false};
  }
};

}  // namespace pc
