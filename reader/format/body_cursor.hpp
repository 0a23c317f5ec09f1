// Where the bytes of a message body go in the message window: what each
// byte draws, the window's cursor as rendering moves it, where the window's
// text begins and the row a byte lands on.
#pragma once
#include <cstddef>
#include <cstdint>
#include <span>

// What the window does with one body byte. A byte right before a line feed
// and a CR draw nothing, whatever they are.
enum class BodyByte : std::uint8_t {
  hidden,     // nothing: CR, the byte before an LF, NUL, 1, backspace
  colour,     // a colour code: neither it nor the byte after it draws
  centre,     // the centring mark: spaces that centre the rest of the line
  line_feed,  // to column 1 of the next row
  tab,        // to the next column that is a multiple of ten
  glyph,      // one cell
};

constexpr int kWindowColumns = 80;

// The byte at p of a body that ends at end (p before end).
inline BodyByte body_byte(const std::uint8_t* p, const std::uint8_t* end) {
  const std::uint8_t c = *p;
  const std::uint8_t* const next = p + 1;
  if (c == '\r' || (next != end && *next == '\n')) return BodyByte::hidden;
  switch (c) {
    case 3: return BodyByte::colour;
    case 2: return BodyByte::centre;
    case '\n': return BodyByte::line_feed;
    case '\t': return BodyByte::tab;
    case 0: case 1: case 8: return BodyByte::hidden;
    default: return BodyByte::glyph;
  }
}

inline BodyByte body_byte(std::span<const std::uint8_t> body, std::size_t i) {
  return body_byte(body.data() + i, body.data() + body.size());
}

// The bytes that are glyphs unless a line feed follows them.
constexpr bool is_glyph_byte(std::uint8_t c) {
  return c > 3 && c != 8 && c != '\t' && c != '\n' && c != '\r';
}

// True for the bytes that are text to read and search: glyphs, tabs and
// the line feeds the window writes.
inline bool is_text(BodyByte b) {
  return b == BodyByte::glyph || b == BodyByte::tab || b == BodyByte::line_feed;
}

// Where a run of the bytes the message window writes as they stand ends,
// from p of a body that ends at end, at most `most` bytes: glyphs, line
// feeds and tabs, none of them right before a line feed. The run's line feeds are added to
// line_feeds.
const std::uint8_t* window_run_end(const std::uint8_t* p, const std::uint8_t* end, std::size_t most, int& line_feeds);
// And for those the console gets as they stand: NUL and backspace as well.
const std::uint8_t* console_run_end(const std::uint8_t* p, const std::uint8_t* end, std::size_t most, int& line_feeds);

// The line feeds of a body.
std::size_t count_line_feeds(std::span<const std::uint8_t> body);

// Where the line from `from` ends: at its first CR, or at the byte before
// the first line feed after `from`; the body's size when neither comes.
std::size_t line_end_from(std::span<const std::uint8_t> body, std::size_t from);

// Where a run of a name or date line's plain bytes from `from` ends: at its
// line's end (line_end_from) or at a colour code before it, which takes a
// look of its own.
std::size_t plain_run_end(std::span<const std::uint8_t> body, std::size_t from);

// Spaces a centring mark at `mark` writes: half of what the rest of its line
// leaves of 80 columns, a colour code and its digit counting nothing.
int centring_spaces(std::span<const std::uint8_t> body, std::size_t mark);

// centring_spaces() for the marks of one body, in order: a mark on the line
// of the one before takes that line's end and colour codes from it, so that
// a line of many marks is read once, not once a mark.
class CentringMarks {
 public:
  int spaces(std::span<const std::uint8_t> body, const std::uint8_t* mark);

 private:
  const std::uint8_t* mark_ = nullptr;  // the last mark
  const std::uint8_t* stop_ = nullptr;  // where its line ends (line_end_from)
  std::size_t colours_ = 0;             // colour code bytes from it to there
};

// The window's cursor over a body from byte `from`, row and column from 1
// (or from where the window's cursor stands): line feeds, an eager wrap
// after column 80, tabs, centring spaces; a colour code and its digit move
// nothing.
class BodyCursor {
 public:
  BodyCursor(std::span<const std::uint8_t> body, std::size_t from) : BodyCursor(body, from, 1, 1) {}
  BodyCursor(std::span<const std::uint8_t> body, std::size_t from, long row, int col)
      : body_(body),
        end_(body.data() + body.size()),
        at_(from < body.size() ? body.data() + from : end_),
        past_(from < body.size() ? 0 : from - body.size()),
        row_(row),
        col_(col) {}

  bool at_end() const { return at_ == end_; }
  // The next byte to render.
  std::size_t index() const { return static_cast<std::size_t>(at_ - body_.data()) + past_; }
  long row() const { return row_; }
  int col() const { return col_; }
  // The line feeds rendered so far (the ones the window writes).
  long line_feeds() const { return line_feeds_; }

  // Renders the byte at index(): one byte, or a colour code and its digit.
  void step();
  // Renders every byte left: where step() would go, a run of glyphs at a time.
  void to_end();
  // Renders what step()s would up to `most` of them (at least one): a run
  // of glyphs from index() on, none after the one that takes the cursor to
  // row `row`, or else one step(). How many steps it took.
  std::size_t steps(std::size_t most, long row);

 private:
  void advance(int cells);
  void glyph();
  void tab();
  const std::uint8_t* blocks_to_end(const std::uint8_t* p, const std::uint8_t* end);

  std::span<const std::uint8_t> body_;
  // The next byte to render by pointer, and how far past the end the
  // index lies when it is there (a colour code's digit past it).
  const std::uint8_t* end_;
  const std::uint8_t* at_;
  std::size_t past_;
  CentringMarks marks_;
  long row_;
  int col_;
  long line_feeds_ = 0;
};

// Where the parts of a body lie: the sender's line from byte 0 to
// sender_end, and the window's text from text_start (the CR of the date
// line), as the header box reads them; both at most the body's size.
struct BodyParts {
  std::size_t sender_end;
  std::size_t text_start;
};
BodyParts body_parts(std::span<const std::uint8_t> body);

// The row of the message window, from 0, on which body byte `offset` is
// drawn (for a byte that draws nothing, the row of the next one). The
// window's text starts at body_parts().text_start, so a byte of the sender
// or date line gives row 0. The window has at most 65,535 rows; the row is
// not cut to them.
long match_row(std::span<const std::uint8_t> body, std::size_t offset);
