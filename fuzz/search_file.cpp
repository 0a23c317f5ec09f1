// The search of a message file against a walk of it message by message as
// the message loop reads it (read_header, then the body as far as the file
// holds it, subs by the loop's rule), each field searched on its own; and
// the end bound at the hit.
//
// Input: one byte of needle length (up to 32), the needle, one byte: the
// header to start at (0 the first), then the message file.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <span>
#include <vector>

#include "fuzz/scratch_dir.hpp"
#include "reader/format/body_cursor.hpp"
#include "reader/format/search.hpp"
#include "reader/format/text_match.hpp"
#include "reader/format/msg_header.hpp"

namespace {

constexpr std::size_t kMaxNeedle = 32;
constexpr std::size_t kMaxFileBytes = 64 * 1024;

// Each field searched with the one needle made ready (what find_text makes
// afresh for each).
std::optional<SearchHit> in_message(const msg_header& h, std::span<const std::uint8_t> body,
                                    const TextMatcher& needle) {
  const std::span<const std::uint8_t> title(reinterpret_cast<const std::uint8_t*>(h.title),
                                            strnlen(h.title, kTitleField));
  if (auto t = needle.find(title)) return SearchHit{0, {}, SearchField::title, t->begin, t->end};
  const BodyParts parts = body_parts(body);
  if (auto s = needle.find(body.first(parts.sender_end))) {
    return SearchHit{0, {}, SearchField::sender, s->begin, s->end};
  }
  if (auto b = needle.find(body.subspan(parts.text_start))) {
    return SearchHit{0, {}, SearchField::body, b->begin + parts.text_start, b->end + parts.text_start};
  }
  return std::nullopt;
}

// The message loop's walk from the first header: the offsets of the
// headers, and the first hit from header `from_index` on.
std::optional<SearchHit> walk(pc::File& file, std::size_t from_index, std::span<const std::uint8_t> needle,
                              std::vector<std::int64_t>& headers, SubPlace& at_from) {
  const TextMatcher matcher(needle);
  char current_sub[80] = " ";
  std::int64_t sub_start = 0;
  file.seek(0);
  for (std::size_t k = 0;; ++k) {
    const std::int64_t at = file.tell();
    msg_header h{};
    if (read_header(file, h) < kHeaderBytes) return std::nullopt;
    headers.push_back(at);
    if (k == from_index) at_from = {sub_start, current_sub};
    if (std::strncmp(h.sub_name, current_sub, std::strlen(current_sub)) != 0) {
      std::strncpy(current_sub, h.sub_name, sizeof current_sub - 1);
      current_sub[sizeof current_sub - 1] = '\0';
      sub_start = at;
    }
    const std::int64_t left = std::max<std::int64_t>(file.length() - file.tell(), 0);
    std::vector<std::uint8_t> body(static_cast<std::size_t>(std::min<std::int64_t>(h.body_length, left)));
    const long got = file.read(body);
    body.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
    if (k < from_index) continue;
    if (auto hit = in_message(h, body, matcher)) {
      hit->header = at;
      hit->sub = {sub_start, current_sub};
      return hit;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  if (in.empty()) return 0;
  const std::size_t n = std::min<std::size_t>(in[0], kMaxNeedle);
  if (in.size() < 2 + n || in.size() - 2 - n > kMaxFileBytes) return 0;
  const std::span<const std::uint8_t> needle = in.subspan(1, n);
  const std::size_t from_index = in[1 + n];
  // The file only the harness writes, given each input in place, and opened
  // once: the walk and every search seek before they read.
  static fuzz::KeptFile kept("search.msg");
  kept.hold(in.subspan(2 + n));
  static std::optional<pc::File> file = pc::File::open(kept.path(), pc::File::Mode::Read);
  if (!file) std::abort();

  std::vector<std::int64_t> headers;
  SubPlace at_from;
  const std::optional<SearchHit> want = walk(*file, from_index, needle, headers, at_from);
  if (from_index >= headers.size()) return 0;
  const std::int64_t from = headers[from_index];
  const std::optional<SearchHit> got = find_next(*file, from, kToEndOfFile, needle, at_from);
  if (got != want) std::abort();
  if (got) {
    // Nothing before the hit; the hit again when its header is the last in range.
    if (find_next(*file, from, got->header, needle, at_from)) std::abort();
    if (find_next(*file, from, got->header + 1, needle, at_from) != got) std::abort();
  }
  return 0;
}
