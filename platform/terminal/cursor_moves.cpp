#include "platform/terminal/cursor_moves.hpp"

namespace pc {
namespace {

int digits(int n) {
  int d = 1;
  while (n >= 10) {
    n /= 10;
    ++d;
  }
  return d;
}

// Bytes of CSI n <final>, the count left out when it is 1.
int csi_length(int n) { return n == 1 ? 3 : 3 + digits(n); }

// One axis of a move: a control byte n times (LF, BS), CR, CR and a count
// right, or CSI n <final>.
enum class Way { Stay, Repeat, Cr, CrCuf, Csi };

struct Step {
  Way way = Way::Stay;
  int n = 0;
  int bytes = 0;
  char byte = 0;  // the repeated control, or the CSI's final byte
};

struct Plan {
  bool absolute = true;
  Step vertical, horizontal;
  int bytes = 0;
};

int absolute_bytes(const Sequences& s, int row, int col) {
  if (row == 0 && col == 0 && s.home) return 3;
  return col == 0 ? 3 + digits(row + 1) : 4 + digits(row + 1) + digits(col + 1);
}

// The shortest of the steps considered.
struct Cheapest {
  Step best{Way::Stay, 0, -1};
  void consider(Way way, int n, int bytes, char byte = 0) {
    if (best.bytes < 0 || bytes < best.bytes) best = {way, n, bytes, byte};
  }
  void csi(int n, char final_byte) { consider(Way::Csi, n, csi_length(n), final_byte); }
};

// The cheapest way to reach `to` on an axis from `from` (-1: not known);
// bytes -1 when there is none.
Step vertical(const Sequences& s, int from, int to, Region region) {
  if (from == to) return {Way::Stay, 0, 0};
  Cheapest c;
  const bool past_bottom = region.bottom >= 0 && from <= region.bottom && to > region.bottom;
  const bool past_top = from >= region.top && to < region.top;
  if (from >= 0 && to > from && !past_bottom) {
    if (s.lf) c.consider(Way::Repeat, to - from, to - from, '\n');
    if (s.cud) c.csi(to - from, 'B');
  }
  if (from >= 0 && to < from && s.cuu && !past_top) c.csi(from - to, 'A');
  if (s.vpa) c.csi(to + 1, 'd');
  return c.best;
}

Step horizontal(const Sequences& s, int from, int to) {
  if (from == to) return {Way::Stay, 0, 0};
  Cheapest c;
  if (from >= 0 && to > from && s.cuf) c.csi(to - from, 'C');
  if (from >= 0 && to < from) {
    if (s.bs) c.consider(Way::Repeat, from - to, from - to, '\b');
    if (s.cub) c.csi(from - to, 'D');
  }
  if (s.cr && to == 0) c.consider(Way::Cr, 0, 1);
  if (s.cr && to > 0 && s.cuf) c.consider(Way::CrCuf, to, 1 + csi_length(to));
  if (s.hpa) c.csi(to + 1, 'G');
  return c.best;
}

Plan plan(const Sequences& s, Cursor from, int row, int col, Region region) {
  Plan p;
  p.bytes = absolute_bytes(s, row, col);
  const Step v = vertical(s, from.row, row, region);
  const Step h = horizontal(s, from.col, col);
  if (v.bytes >= 0 && h.bytes >= 0 && v.bytes + h.bytes < p.bytes) p = {false, v, h, v.bytes + h.bytes};
  return p;
}

void append_step(std::string& out, const Step& step) {
  if (step.way == Way::Repeat) out.append(static_cast<std::size_t>(step.n), step.byte);
  if (step.way == Way::Cr || step.way == Way::CrCuf) out += '\r';
  if (step.way == Way::CrCuf) append_csi(out, step.n, 'C');
  if (step.way == Way::Csi) append_csi(out, step.n, step.byte);
}

}  // namespace

void append_number(std::string& out, int n) { out += std::to_string(n); }

void append_csi(std::string& out, int n, char final_byte) {
  out += "\x1b[";
  if (n != 1) append_number(out, n);
  out += final_byte;
}

std::size_t csi_bytes(int n) { return static_cast<std::size_t>(csi_length(n)); }

std::string csi_count(int n, char final_byte) {
  std::string out;
  append_csi(out, n, final_byte);
  return out;
}

std::size_t move_bytes(const Sequences& s, Cursor from, int row, int col, Region region) {
  if (from.row == row && from.col == col) return 0;
  return static_cast<std::size_t>(plan(s, from, row, col, region).bytes);
}

void append_move(std::string& out, const Sequences& s, Cursor from, int row, int col, Region region) {
  if (from.row == row && from.col == col) return;
  const Plan p = plan(s, from, row, col, region);
  if (!p.absolute) {
    append_step(out, p.vertical);
    append_step(out, p.horizontal);
    return;
  }
  if (row == 0 && col == 0 && s.home) {
    out += "\x1b[H";
    return;
  }
  out += "\x1b[";
  append_number(out, row + 1);
  if (col != 0) {
    out += ';';
    append_number(out, col + 1);
  }
  out += 'H';
}

std::string cheapest_move(const Sequences& s, Cursor from, int row, int col, Region region) {
  std::string out;
  append_move(out, s, from, row, col, region);
  return out;
}

}  // namespace pc
