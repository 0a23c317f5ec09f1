// The message file searched a window of messages at a time: the
// candidates of the whole window in one scan, each tried in the field of
// the message it lies in.
#include "reader/format/search.hpp"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "reader/format/block_reader.hpp"
#include "reader/format/body_cursor.hpp"
#include "reader/format/candidate_scan.hpp"
#include "reader/format/text_match.hpp"
#include "reader/format/msg_header.hpp"

namespace {

constexpr std::size_t kSubNameKept = 79;  // what the loop keeps of a sub name

// The loop's sub rule on a raw header: a sub name that does not begin
// with the current name starts a new sub (the name never holds a NUL, so
// comparing its bytes is comparing as strncmp does).
bool starts_new_sub(std::span<const std::uint8_t> header, const std::string& name) {
  return name.size() > kSubNameField || std::memcmp(header.data() + kTitleField, name.data(), name.size()) != 0;
}

std::string sub_name_of(std::span<const std::uint8_t> header) {
  const auto* name = reinterpret_cast<const char*>(header.data() + kTitleField);
  return std::string(name, strnlen(name, kSubNameKept));
}

// The header's body length, read as decode_header reads it (decoding the
// whole header for it took a tenth of a search).
std::uint32_t body_length_of(std::span<const std::uint8_t> header) {
  constexpr std::size_t kBodyLengthAt = 164;
  std::uint32_t n = 0;
  for (std::size_t i = 0; i < 4; ++i) n |= static_cast<std::uint32_t>(header[kBodyLengthAt + i]) << (8 * i);
  return n;
}

// One message of the window: its header and as much of its body as the
// file holds; the parts of the body are found when first needed.
class Message {
 public:
  explicit Message(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}

  // The match whose anchor is the message's byte `at`, in the title, the
  // sender or the window text; the bytes of the header past the title and
  // the date line are none of them.
  std::optional<SearchHit> match(const TextMatcher& m, std::size_t at) {
    if (at < kHeaderBytes) {
      const auto title = bytes_.first(strnlen(reinterpret_cast<const char*>(bytes_.data()), kTitleField));
      if (at >= title.size()) return std::nullopt;
      return hit(SearchField::title, m.match_around(title, at), 0);
    }
    const std::span<const std::uint8_t> body = bytes_.subspan(kHeaderBytes);
    if (!have_parts_) {
      parts_ = body_parts(body);
      have_parts_ = true;
    }
    const std::size_t b = at - kHeaderBytes;
    if (b < parts_.sender_end) return hit(SearchField::sender, m.match_around(body.first(parts_.sender_end), b), 0);
    if (b < parts_.text_start) return std::nullopt;
    const std::size_t t = parts_.text_start;
    return hit(SearchField::body, m.match_around(body.subspan(t), b - t), t);
  }

 private:
  static std::optional<SearchHit> hit(SearchField field, std::optional<TextMatch> m, std::size_t shift) {
    if (!m) return std::nullopt;
    return SearchHit{0, {}, field, m->begin + shift, m->end + shift};
  }

  std::span<const std::uint8_t> bytes_;
  BodyParts parts_{};
  bool have_parts_ = false;
};

}  // namespace

std::optional<SearchHit> find_next(pc::File& file, std::int64_t from, std::int64_t to,
                                   std::span<const std::uint8_t> needle, const SubPlace& sub) {
  const TextMatcher matcher(needle);
  if (!matcher.can_match()) return std::nullopt;
  const std::int64_t length = file.length();
  SubPlace place{sub.start, std::string(std::string_view(sub.name.c_str()))};  // as strncmp sees it
  std::int64_t at = std::max<std::int64_t>(from, 0);
  BlockReader reader(file, at);
  while (at < to && at < length) {
    // A window that holds at least the first message whole.
    std::span<const std::uint8_t> window = reader.from(at, kHeaderBytes);
    if (window.size() < kHeaderBytes) break;
    const auto first = static_cast<std::size_t>(
        kHeaderBytes + std::clamp<std::int64_t>(length - at - kHeaderBytes, 0, body_length_of(window)));
    if (window.size() < first) window = reader.from(at, first);

    CandidateScan scan(matcher, window);
    std::size_t candidate = scan.next();
    std::size_t pos = 0;  // the message's place in the window
    for (;;) {
      const std::int64_t header = at + static_cast<std::int64_t>(pos);
      if (header >= to || header >= length || pos + kHeaderBytes > window.size()) break;
      const std::span<const std::uint8_t> head = window.subspan(pos, kHeaderBytes);
      const std::uint32_t body_length = body_length_of(head);
      const std::size_t end = pos + kHeaderBytes +
          static_cast<std::size_t>(std::clamp<std::int64_t>(length - header - kHeaderBytes, 0, body_length));
      if (end > window.size()) break;  // into the next window
      if (starts_new_sub(head, place.name)) place = {header, sub_name_of(head)};
      Message message(window.subspan(pos, end - pos));
      for (; candidate < end; candidate = scan.next()) {
        if (auto hit = message.match(matcher, candidate - pos)) {
          hit->header = header;
          hit->sub = place;
          return hit;
        }
      }
      pos += kHeaderBytes + std::size_t{body_length};  // in 64 bits: 172 + a length may pass 2^32
    }
    if (pos == 0) break;  // the file gave less than it is long
    at += static_cast<std::int64_t>(pos);
  }
  return std::nullopt;
}
