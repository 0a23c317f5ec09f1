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
int csi_bytes(int n) { return n == 1 ? 3 : 3 + digits(n); }

// One axis of a move: how, and by how much (a count, or a row or column).
enum class Way { Stay, Lf, Cud, Cuu, Vpa, Cuf, Bs, Cub, Cr, CrCuf, Hpa };

struct Step {
  Way way = Way::Stay;
  int n = 0;
  int bytes = 0;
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

// The cheapest way to reach `to` on an axis from `from` (-1: not known);
// bytes -1 when there is none.
Step vertical(const Sequences& s, int from, int to, Region region) {
  Step best{Way::Stay, 0, -1};
  const auto consider = [&best](Way way, int n, int bytes) {
    if (best.bytes < 0 || bytes < best.bytes) best = {way, n, bytes};
  };
  if (from == to) return {Way::Stay, 0, 0};
  const bool past_bottom = region.bottom >= 0 && from <= region.bottom && to > region.bottom;
  const bool past_top = from >= region.top && to < region.top;
  if (from >= 0 && to > from && !past_bottom) {
    if (s.lf) consider(Way::Lf, to - from, to - from);
    if (s.cud) consider(Way::Cud, to - from, csi_bytes(to - from));
  }
  if (from >= 0 && to < from && s.cuu && !past_top) consider(Way::Cuu, from - to, csi_bytes(from - to));
  if (s.vpa) consider(Way::Vpa, to + 1, csi_bytes(to + 1));
  return best;
}

Step horizontal(const Sequences& s, int from, int to) {
  Step best{Way::Stay, 0, -1};
  const auto consider = [&best](Way way, int n, int bytes) {
    if (best.bytes < 0 || bytes < best.bytes) best = {way, n, bytes};
  };
  if (from == to) return {Way::Stay, 0, 0};
  if (from >= 0 && to > from && s.cuf) consider(Way::Cuf, to - from, csi_bytes(to - from));
  if (from >= 0 && to < from) {
    if (s.bs) consider(Way::Bs, from - to, from - to);
    if (s.cub) consider(Way::Cub, from - to, csi_bytes(from - to));
  }
  if (s.cr && to == 0) consider(Way::Cr, 0, 1);
  if (s.cr && to > 0 && s.cuf) consider(Way::CrCuf, to, 1 + csi_bytes(to));
  if (s.hpa) consider(Way::Hpa, to + 1, csi_bytes(to + 1));
  return best;
}

Plan plan(const Sequences& s, Cursor from, int row, int col, Region region) {
  Plan p;
  p.bytes = absolute_bytes(s, row, col);
  const Step v = vertical(s, from.row, row, region);
  const Step h = horizontal(s, from.col, col);
  if (v.bytes >= 0 && h.bytes >= 0 && v.bytes + h.bytes < p.bytes) p = {false, v, h, v.bytes + h.bytes};
  return p;
}

void append_csi(std::string& out, int n, char final_byte) {
  out += "\x1b[";
  if (n != 1) append_number(out, n);
  out += final_byte;
}

void append_step(std::string& out, const Step& step) {
  switch (step.way) {
    case Way::Stay:
      break;
    case Way::Lf:
      out.append(static_cast<std::size_t>(step.n), '\n');
      break;
    case Way::Cud:
      append_csi(out, step.n, 'B');
      break;
    case Way::Cuu:
      append_csi(out, step.n, 'A');
      break;
    case Way::Vpa:
      append_csi(out, step.n, 'd');
      break;
    case Way::Cuf:
      append_csi(out, step.n, 'C');
      break;
    case Way::Bs:
      out.append(static_cast<std::size_t>(step.n), '\b');
      break;
    case Way::Cub:
      append_csi(out, step.n, 'D');
      break;
    case Way::Cr:
      out += '\r';
      break;
    case Way::CrCuf:
      out += '\r';
      append_csi(out, step.n, 'C');
      break;
    case Way::Hpa:
      append_csi(out, step.n, 'G');
      break;
  }
}

}  // namespace

void append_number(std::string& out, int n) { out += std::to_string(n); }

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
