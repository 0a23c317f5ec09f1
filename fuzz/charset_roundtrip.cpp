// The editor's text both ways over any bytes.
//
// Input: the bytes, taken once as a quote in CP437 and once as what an
// editor left.
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "reader/format/charset.hpp"

namespace {

// s with every run of CRs right before an LF left out. The bytes between
// are appended a run at a time.
std::string without_crs_before_lf(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t run = 0;  // start of the bytes not yet appended
  for (std::size_t i = s.find('\r'); i != std::string_view::npos; i = s.find('\r', i)) {
    const std::size_t end = s.find_first_not_of('\r', i);
    if (end == std::string_view::npos) break;
    if (s[end] == '\n') {
      out.append(s, run, i - run);
      run = end;
    }
    i = end;
  }
  out.append(s, run);
  return out;
}

// s with every LF as CR LF and no other CR before it.
std::string one_cr_before_each_lf(std::string_view s) {
  const std::string plain = without_crs_before_lf(s);
  std::string out;
  out.reserve(plain.size() + plain.size() / 8);
  std::size_t run = 0;
  for (std::size_t i = plain.find('\n'); i != std::string::npos; i = plain.find('\n', i + 1)) {
    out.append(plain, run, i - run);
    out += '\r';
    run = i;
  }
  out.append(plain, run);
  return out;
}

bool ends_in_eot(std::string_view s) { return !s.empty() && s.back() == '\x1A'; }

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);

  // As a quote: the editor gets UTF-8 and no CR before an LF, and the text
  // left as it was comes back with one CR before each LF, else unchanged.
  const std::string edited = to_editor(in);
  check(is_utf8(edited));
  check(without_crs_before_lf(edited) == edited);
  const std::string back = from_editor(edited);
  check(back == one_cr_before_each_lf(in));
  check(ends_in_eot(back) == ends_in_eot(in));

  // As an editor's text: no bare LF, no end-of-text byte made or lost, and
  // text that is not UTF-8 keeps its bytes.
  const std::string cp437 = from_editor(in);
  for (std::size_t i = 0; i < cp437.size(); ++i) {
    check(cp437[i] != '\n' || (i > 0 && cp437[i - 1] == '\r'));
  }
  // A final end-of-text byte stays; one may end the text only when the
  // input had one (characters dropped on the way, such as a combining mark
  // after it, can leave it last).
  check(!ends_in_eot(in) || ends_in_eot(cp437));
  check(!ends_in_eot(cp437) || in.find('\x1A') != std::string_view::npos);
  if (!is_utf8(in)) check(without_crs_before_lf(cp437) == without_crs_before_lf(in));
  check(is_utf8(to_editor(cp437)));
  return 0;
}
