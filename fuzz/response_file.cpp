// The response file's reader over any bytes: torn records, texts without
// their end byte, records inside texts, bytes of another kind.
//
// Input: the file. It must split into replies and a rest that give back
// every byte; the reply taken out must leave the others' bytes as they
// were; the file read from disk and a rewrite of a whole one agree with
// the split in memory.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "fuzz/scratch_dir.hpp"
#include "platform/pc/regular_file.hpp"
#include "reader/format/replies_report.hpp"
#include "reader/format/response_file.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// The split's own rules: offsets in order, every record tagged, every text
// but the last ending where the next record starts, after a 0x1A.
void check_split(const ResponseContents& c, std::span<const std::uint8_t> in) {
  std::int64_t at = 0;
  for (std::size_t i = 0; i < c.replies.size(); ++i) {
    const ResponseReply& r = c.replies[i];
    check(r.offset == at);
    check(is_reply_record(r.record_bytes));
    if (i + 1 < c.replies.size()) check(!r.text.empty() && r.text.back() == kEndOfText);
    at += static_cast<std::int64_t>(kReplyRecordBytes + r.text.size());
  }
  check(c.rest_offset == at);
  check(static_cast<std::size_t>(at) + c.rest.size() == in.size());
  check(std::ranges::equal(response_bytes(c), in));
  const bool last_ends = c.replies.empty() || (!c.replies.back().text.empty() &&
                                               c.replies.back().text.back() == kEndOfText);
  check(is_whole(c) == (c.rest.empty() && last_ends));
  // Bytes before the first record are no reply: all of it is the rest.
  if (c.replies.empty()) check(c.rest.size() == in.size());
}

// Reply i taken out (`left_out` is without_reply(c, i)): the file less
// exactly its bytes.
void check_without(const ResponseContents& c, std::span<const std::uint8_t> in, std::size_t i,
                   const ResponseContents& left_out) {
  const ResponseReply& r = c.replies[i];
  const auto from = static_cast<std::size_t>(r.offset);
  const std::size_t cut = kReplyRecordBytes + r.text.size();
  const std::vector<std::uint8_t> left = response_bytes(left_out);
  check(left.size() == in.size() - cut);
  const auto tail = std::span<const std::uint8_t>(left).subspan(from);
  check(std::ranges::equal(std::span(left).first(from), in.first(from)) &&
        std::ranges::equal(tail, in.subspan(from + cut)));
}

// Lines of text that start with `word`: the text's first, and each after
// an LF (found with memmem, once for each such line).
std::size_t lines_starting(std::string_view text, std::string_view word) {
  std::size_t n = text.starts_with(word) ? 1 : 0;
  const std::string after_lf = "\n" + std::string(word);
  const char* const end = text.data() + text.size();
  for (const char* p = text.data();; ++p) {
    p = static_cast<const char*>(::memmem(p, static_cast<std::size_t>(end - p), after_lf.data(), after_lf.size()));
    if (!p) return n;
    ++n;
  }
}

void check_report(const ResponseContents& c) {
  const std::string text = describe_replies(c);
  check(lines_starting(text, "reply ") == c.replies.size());
  check(is_whole(c) == (lines_starting(text, "damaged: ") == 0));
}

// The same bytes as a file: read back alike, and a whole one rewritten
// without its first reply (`after`, without_reply(c, 0)) holds what the
// split says.
void check_on_disk(const ResponseContents& c, std::span<const std::uint8_t> in,
                   const ResponseContents& after) {
  const fuzz::InScratchDir here;
  // Each run leaves at most MAIL.rsp here: written over in place, it starts
  // every run alike. A rewrite renames its temporary file over it (or
  // removes it), and the next run makes it anew.
  static std::unique_ptr<fuzz::KeptFile> rsp;
  if (!rsp) rsp = std::make_unique<fuzz::KeptFile>("MAIL.rsp");
  rsp->hold(in);
  std::string error;
  const std::optional<ResponseContents> read = read_response_file("MAIL.rsp", error);
  check(read.has_value());
  // check_split has shown response_bytes(c) to be the input.
  check(std::ranges::equal(response_bytes(*read), in) && read->replies.size() == c.replies.size());
  if (c.replies.empty()) return;
  const std::string why = rewrite_response_file("MAIL.rsp", c, after);
  if (why.empty()) rsp.reset();  // the name is another file now, or none
  if (!is_whole(c)) {
    check(!why.empty());
    return;
  }
  check(why.empty());
  pc::RegularFile f = pc::RegularFile::open("MAIL.rsp", pc::RegularFile::Mode::Read);
  if (after.replies.empty()) {
    check(!f.is_open());  // the last reply gone: no file
    return;
  }
  std::vector<std::uint8_t> now;
  check(f.is_open() && f.read_all(now));
  check(now == response_bytes(after));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> in(data, size);
  const ResponseContents c = split_response(in);
  check_split(c, in);
  // The first, a middle and the last reply, each once (with one or two
  // replies they are the same). The first one's result is the rewrite's.
  ResponseContents first;
  if (!c.replies.empty()) {
    first = without_reply(c, 0);
    check_without(c, in, 0, first);
    const std::size_t middle = c.replies.size() / 2;
    const std::size_t last = c.replies.size() - 1;
    if (middle != 0) check_without(c, in, middle, without_reply(c, middle));
    if (last != middle) check_without(c, in, last, without_reply(c, last));
  }
  check_report(c);
  check_on_disk(c, in, first);
  return 0;
}
