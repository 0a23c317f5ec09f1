// The mbox writer: headers, dates, addresses and the quoted text.
#include "reader/format/mbox.hpp"

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>

#include "reader/format/charset.hpp"

namespace {

constexpr std::array<std::string_view, 7> kWeekdays = {"Sun", "Mon", "Tue", "Wed",
                                                       "Thu", "Fri", "Sat"};
constexpr std::array<std::string_view, 12> kMonths = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                                      "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
constexpr mail_date kEpoch = {1970, 1, 1, 0, 0, 0};
constexpr char kDomain[] = "@kelp.invalid";
constexpr std::size_t kMaxLocalPart = 64;
// Bytes of text per encoded word: 44 base64 characters, a word of 56.
constexpr std::size_t kWordBytes = 33;
// The longest value written as it stands: a header line holds at most 998
// characters, its name and, after a display name, the address included.
// A longer one goes as encoded words, one to a line.
constexpr std::size_t kMaxPlainBytes = 800;

bool leap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int days_in_month(int y, int m) {
  constexpr std::array<int, 12> days = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : days[static_cast<std::size_t>(m - 1)];
}

// Day of the week, 0 for Sunday (Sakamoto's rule).
std::size_t weekday(const mail_date& d) {
  constexpr std::array<int, 12> t = {0, 3, 2, 5, 0, 3, 5, 1, 4, 6, 2, 4};
  const int y = d.month < 3 ? d.year - 1 : d.year;
  const int shift = t[static_cast<std::size_t>(d.month - 1)];
  const int w = (y + y / 4 - y / 100 + y / 400 + shift + d.day) % 7;
  return static_cast<std::size_t>(w);
}

std::string_view month_name(const mail_date& d) {
  return kMonths[static_cast<std::size_t>(d.month - 1)];
}

// Reads min to max digits at s[i...], with no digit after them; the
// number, or -1.
int digits(std::string_view s, std::size_t& i, std::size_t min, std::size_t max) {
  int v = 0;
  std::size_t n = 0;
  while (i < s.size() && n < max && s[i] >= '0' && s[i] <= '9') {
    v = v * 10 + (s[i] - '0');
    ++i;
    ++n;
  }
  const bool more = i < s.size() && s[i] >= '0' && s[i] <= '9';
  return n >= min && !more ? v : -1;
}

bool take(std::string_view s, std::size_t& i, char c) {
  if (i >= s.size() || s[i] != c) return false;
  ++i;
  return true;
}

void skip_blanks(std::string_view s, std::size_t& i) {
  while (i < s.size() && (s[i] == ' ' || s[i] == '\t')) ++i;
}

void append_base64(std::string& out, std::string_view bytes) {
  static constexpr char kAlphabet[] =
      "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  // Written in place: four characters for each three bytes, the last
  // group padded with '='.
  const std::size_t at = out.size();
  out.resize(at + (bytes.size() + 2) / 3 * 4);
  char* p = out.data() + at;
  const auto* b = reinterpret_cast<const unsigned char*>(bytes.data());
  std::size_t i = 0;
  for (; bytes.size() - i >= 3; i += 3, p += 4) {
    const std::uint32_t v = std::uint32_t{b[i]} << 16 | std::uint32_t{b[i + 1]} << 8 | b[i + 2];
    p[0] = kAlphabet[v >> 18];
    p[1] = kAlphabet[(v >> 12) & 0x3Fu];
    p[2] = kAlphabet[(v >> 6) & 0x3Fu];
    p[3] = kAlphabet[v & 0x3Fu];
  }
  if (const std::size_t n = bytes.size() - i; n > 0) {
    const std::uint32_t v = std::uint32_t{b[i]} << 16 | (n > 1 ? std::uint32_t{b[i + 1]} << 8 : 0);
    p[0] = kAlphabet[v >> 18];
    p[1] = kAlphabet[(v >> 12) & 0x3Fu];
    p[2] = n > 1 ? kAlphabet[(v >> 6) & 0x3Fu] : '=';
    p[3] = '=';
  }
}

bool plain_ascii(std::string_view text) {
  for (const char c : text) {
    if (c < 0x20 || c > 0x7E) return false;
  }
  return text.find("=?") == std::string_view::npos;
}

// Where a chunk of at most kWordBytes from i ends: not inside a UTF-8
// sequence, unless the bytes there are no sequence at all.
std::size_t word_end(std::string_view text, std::size_t i) {
  const std::size_t end = std::min(text.size(), i + kWordBytes);
  const auto continuation = [&](std::size_t k) {
    return k < text.size() && (static_cast<unsigned char>(text[k]) & 0xC0u) == 0x80u;
  };
  std::size_t back = end;
  while (back > i && continuation(back)) --back;
  return back > i ? back : end;
}

// Atom characters of an address's display name, and the blank between atoms.
bool atom_text(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  return std::string_view("!#$%&'*+-/=?^_`{|}~ ").find(c) != std::string_view::npos;
}

void append_encoded_words(std::string& out, std::string_view utf8);

// An address's display name after what out holds: as it is when it is all
// atoms, quoted when it is other printable ASCII, else encoded words.
void append_display_name(std::string& out, std::string_view name) {
  // Quoted, each byte may take two.
  if (!plain_ascii(name) || 2 * name.size() + 2 > kMaxPlainBytes) {
    append_encoded_words(out, name);
    return;
  }
  if (std::all_of(name.begin(), name.end(), atom_text)) {
    out += name;
    return;
  }
  out += '"';
  for (const char c : name) {
    if (c == '"' || c == '\\') out += '\\';
    out += c;
  }
  out += '"';
}

std::string_view trim_blanks(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && s.back() == ' ') s.remove_suffix(1);
  return s;
}

// The text with ">*From " lines quoted once more, ending in an LF, after
// what out holds.
void append_quoted(std::string& out, std::string_view text) {
  // Each "From " that only '>'s part from the start of its line gets a '>'
  // before them; the text between goes in whole.
  std::size_t done = 0;
  for (std::size_t at = text.find("From "); at != std::string_view::npos;
       at = text.find("From ", at + 5)) {
    std::size_t line = at;
    while (line > 0 && text[line - 1] == '>') --line;
    if (line > 0 && text[line - 1] != '\n') continue;
    out += text.substr(done, line - done);
    out += '>';
    done = line;
  }
  out += text.substr(done);
  if (!text.empty() && text.back() != '\n') out += '\n';
}

// f(cp) for each code point of text, until it returns false; when the
// text is not UTF-8, for its ASCII bytes and a U+FFFD for each other byte.
template <class F>
void for_each_code_point(std::string_view text, F f) {
  // ASCII is UTF-8 whose code points are its bytes.
  if (is_utf8(text)) {
    for (std::size_t i = 0; i < text.size();) {
      const auto b = static_cast<unsigned char>(text[i]);
      if (b < 0x80) {
        if (!f(char32_t{b})) return;
        ++i;
        continue;
      }
      const auto [cp, next] = *utf8_code_point_at(text, i);
      if (!f(cp)) return;
      i = next;
    }
    return;
  }
  for (const char c : text) {
    const auto b = static_cast<unsigned char>(c);
    if (!f(b < 0x80 ? char32_t{b} : char32_t{0xFFFD})) return;
  }
}

constexpr char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

constexpr bool ascii_alnum(char32_t cp) {
  return (cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z') || (cp >= '0' && cp <= '9');
}

// sender_address after what out holds. A character adds an ASCII letter or
// digit, or an accented Latin letter's base letters, in lower case; the
// rest make gaps.
void append_sender_address(std::string& out, std::string_view sender_utf8) {
  // The local part is made in place; what comes after its first
  // kMaxLocalPart bytes is cut off, so the letters stop there.
  std::array<char, kMaxLocalPart + 8> local;  // a dot and a character's letters past the cut
  std::size_t n = 0;
  bool gap = false;
  // An ASCII character's letter in lower case, or NUL.
  static constexpr auto kAsciiLetters = [] {
    std::array<char, 0x80> t{};
    for (char32_t cp = 0; cp < t.size(); ++cp) {
      if (ascii_alnum(cp)) t[cp] = lower(static_cast<char>(cp));
    }
    return t;
  }();
  for_each_code_point(sender_utf8, [&](char32_t cp) {
    const std::string_view letters =
        cp >= 0x80 ? latin_base(cp)
        : kAsciiLetters[cp] ? std::string_view(&kAsciiLetters[cp], 1)
                            : std::string_view();
    if (letters.empty()) {
      gap = true;
      return true;
    }
    if (gap && n > 0) local[n++] = '.';
    gap = false;
    for (const char c : letters) {
      if (n < local.size()) local[n++] = lower(c);
    }
    return n < kMaxLocalPart;
  });
  n = std::min(n, kMaxLocalPart);
  while (n > 0 && local[n - 1] == '.') --n;
  if (n == 0) {
    out += "unknown";
  } else {
    out.append(local.data(), n);
  }
  out += kDomain;
}

// d, or the epoch when d is not a date that can be written.
const mail_date& writable(const mail_date& d) { return valid_date(d) ? d : kEpoch; }

}  // namespace

bool valid_date(const mail_date& d) {
  return d.year >= 1900 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= days_in_month(d.year, d.month) && d.hour >= 0 && d.hour <= 23 && d.minute >= 0 &&
         d.minute <= 59 && d.second >= 0 && d.second <= 59;
}

std::optional<mail_date> parse_date_line(std::string_view s) {
  std::size_t i = 0;
  skip_blanks(s, i);
  mail_date d{0, 0, 0, 0, 0, 0};
  d.month = digits(s, i, 1, 2);
  if (d.month < 0 || !take(s, i, '/')) return std::nullopt;
  d.day = digits(s, i, 1, 2);
  if (d.day < 0 || !take(s, i, '/')) return std::nullopt;
  const std::size_t year_at = i;
  d.year = digits(s, i, 2, 4);
  if (i - year_at == 3) return std::nullopt;
  if (i - year_at == 2 && d.year >= 0) d.year += d.year >= 69 ? 1900 : 2000;
  const std::size_t after_date = i;
  skip_blanks(s, i);
  if (i > after_date && i < s.size()) {
    d.hour = digits(s, i, 1, 2);
    if (d.hour < 0 || !take(s, i, ':')) return std::nullopt;
    d.minute = digits(s, i, 2, 2);
    if (take(s, i, ':')) d.second = digits(s, i, 2, 2);
    skip_blanks(s, i);
  }
  if (i != s.size() || !valid_date(d)) return std::nullopt;
  return d;
}

namespace {

// A date's text, made in place and appended at once: an export formats
// two dates for each of its messages.
class DateText {
 public:
  void put(std::string_view s) { n_ += s.copy(text_.data() + n_, s.size()); }
  void put(char c) { text_[n_++] = c; }
  // A number of a valid_date in a fixed width, its leading zeros (never
  // the last digit) as pad.
  void put_digits(int v, int width, char pad) {
    for (int k = width - 1; k >= 0; --k) {
      text_[n_ + static_cast<std::size_t>(k)] = static_cast<char>('0' + v % 10);
      v /= 10;
    }
    for (int k = 0; k < width - 1 && text_[n_ + static_cast<std::size_t>(k)] == '0'; ++k) {
      text_[n_ + static_cast<std::size_t>(k)] = pad;
    }
    n_ += static_cast<std::size_t>(width);
  }
  // HH:MM:SS
  void put_time(const mail_date& d) {
    put_digits(d.hour, 2, '0');
    put(':');
    put_digits(d.minute, 2, '0');
    put(':');
    put_digits(d.second, 2, '0');
  }
  std::string_view text() const { return {text_.data(), n_}; }

 private:
  std::array<char, 32> text_{};  // room for the dates below
  std::size_t n_ = 0;
};

// "Tue Dec 31 09:00:00 1991" after what out holds (the epoch for a date
// that is not a valid_date).
void append_asctime(std::string& out, const mail_date& date) {
  const mail_date& d = writable(date);
  DateText t;
  t.put(kWeekdays[weekday(d)]);
  t.put(' ');
  t.put(month_name(d));
  t.put(' ');
  t.put_digits(d.day, 2, ' ');
  t.put(' ');
  t.put_time(d);
  t.put(' ');
  t.put_digits(d.year, 4, '0');
  out += t.text();
}

// "Tue, 31 Dec 1991 09:00:00 -0000" after what out holds.
void append_rfc2822(std::string& out, const mail_date& date) {
  const mail_date& d = writable(date);
  DateText t;
  t.put(kWeekdays[weekday(d)]);
  t.put(", ");
  t.put_digits(d.day, 2, '0');
  t.put(' ');
  t.put(month_name(d));
  t.put(' ');
  t.put_digits(d.year, 4, '0');
  t.put(' ');
  t.put_time(d);
  t.put(" -0000");
  out += t.text();
}

// header_value after what out holds.
void append_header_value(std::string& out, std::string_view utf8) {
  if (plain_ascii(utf8) && utf8.size() <= kMaxPlainBytes) {
    out += utf8;
    return;
  }
  append_encoded_words(out, utf8);
}

// The text as encoded words, each on a continuation line of its own after
// the first, after what out holds.
void append_encoded_words(std::string& out, std::string_view utf8) {
  for (std::size_t i = 0; i < utf8.size();) {
    const std::size_t end = word_end(utf8, i);
    if (i > 0) out += "\n ";
    out += "=?utf-8?B?";
    append_base64(out, utf8.substr(i, end - i));
    out += "?=";
    i = end;
  }
}

// What append(out) writes into an empty string.
template <class F>
std::string made(F append) {
  std::string out;
  append(out);
  return out;
}

}  // namespace

std::string rfc2822_date(const mail_date& date) {
  return made([&](std::string& out) { append_rfc2822(out, date); });
}

std::string asctime_date(const mail_date& date) {
  return made([&](std::string& out) { append_asctime(out, date); });
}

std::string sender_address(std::string_view sender_utf8) {
  return made([&](std::string& out) { append_sender_address(out, sender_utf8); });
}

std::string header_value(std::string_view utf8) {
  return made([&](std::string& out) { append_header_value(out, utf8); });
}

void MboxWriter::append(std::string& out, const message_text& m) {
  const std::optional<mail_date> parsed = parse_date_line(m.date);
  const mail_date& when = parsed ? *parsed : writable(packet_date_);
  address_.clear();
  append_sender_address(address_, m.from);
  const std::string_view name = trim_blanks(m.from);
  out += "From ";
  out += address_;
  out += ' ';
  append_asctime(out, when);
  out += "\nFrom: ";
  if (name.empty()) {
    out += address_;
  } else {
    append_display_name(out, name);
    out += " <";
    out += address_;
    out += '>';
  }
  out += "\nSubject: ";
  append_header_value(out, m.title);
  out += "\nDate: ";
  append_rfc2822(out, when);
  out += "\nX-Original-Date: ";
  append_header_value(out, m.date);
  out += "\nX-Sub: ";
  append_header_value(out, m.sub);
  out += "\nMIME-Version: 1.0\n"
         "Content-Type: text/plain; charset=utf-8\n"
         "Content-Transfer-Encoding: 8bit\n\n";
  append_quoted(out, m.text);
  out += '\n';
}

std::string mbox_message(const message_text& m, const mail_date& packet_date) {
  std::string out;
  out.reserve(m.text.size() + 512);
  MboxWriter(packet_date).append(out, m);
  return out;
}

