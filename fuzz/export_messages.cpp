// A random message file through the command line's export: mbox always in
// UTF-8, one message for each header the file holds (a body cut short
// still counts), status 0 exactly when the file is a whole sequence of
// records, and the text export over the same file without a fault.
//
// Input: a flags byte (bit 0: the text export too), then the message file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/scratch_dir.hpp"
#include "reader/cli_tools.hpp"
#include "reader/format/charset.hpp"
#include "reader/format/msg_header.hpp"

namespace {

void check(bool ok) {
  if (!ok) std::abort();
}

// Headers whole in the file, and whether the records end with the file.
struct Records {
  std::size_t messages = 0;
  bool whole = true;
};

Records records_of(std::span<const std::uint8_t> file) {
  Records r;
  std::size_t at = 0;
  while (at < file.size()) {
    if (file.size() - at < kHeaderBytes) {
      r.whole = false;
      break;
    }
    const msg_header h = decode_header(file.subspan(at).first<kHeaderBytes>());
    ++r.messages;
    at += kHeaderBytes;
    if (file.size() - at < h.body_length) {
      r.whole = false;
      break;
    }
    at += h.body_length;
  }
  return r;
}

// Streams made once for every run: one that gathers an export's output in
// a string whose room is kept, one that drops what is written to it.
ssize_t gather(void* cookie, const char* buf, std::size_t n) {
  static_cast<std::string*>(cookie)->append(buf, n);
  return static_cast<ssize_t>(n);
}
ssize_t drop(void*, const char*, std::size_t n) { return static_cast<ssize_t>(n); }

struct Streams {
  std::string out_text;
  std::FILE* out = ::fopencookie(&out_text, "w", {nullptr, gather, nullptr, nullptr});
  std::FILE* err = ::fopencookie(nullptr, "w", {nullptr, drop, nullptr, nullptr});
};

// Runs an export into memory: its status; its output in `out`.
int run_export(const std::string& path, ExportFormat format, const std::string*& out) {
  static Streams s;
  check(s.out && s.err);
  s.out_text.clear();
  const int status = export_packet(path, format, {}, s.out, s.err);
  check(std::fflush(s.out) == 0 && std::fflush(s.err) == 0);
  out = &s.out_text;
  return status;
}

// Messages of an mbox export: the From_ lines where a message starts (the
// first line, and after the blank line that ends a message); any other
// "From " at a line's start would be a text line left unquoted. A line
// starts the text or follows an LF (found with memmem, once a match).
std::size_t from_lines(std::string_view mbox) {
  std::size_t n = mbox.starts_with("From ") ? 1 : 0;
  constexpr std::string_view kAfterLf = "\nFrom ";
  const char* const end = mbox.data() + mbox.size();
  for (const char* p = mbox.data();; ++p) {
    p = static_cast<const char*>(
        ::memmem(p, static_cast<std::size_t>(end - p), kAfterLf.data(), kAfterLf.size()));
    if (!p) return n;
    ++n;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  static fuzz::KeptFile kept("tidepost.msg");
  kept.hold(file);
  const std::string& path = kept.path();

  const Records want = records_of(file);
  const std::string* mbox = nullptr;
  const int status = run_export(path, ExportFormat::mbox, mbox);
  check(status == (want.whole ? 0 : 1));
  check(is_utf8(*mbox));
  check(from_lines(*mbox) == want.messages);
  if (data[0] & 1) {
    const std::string* text = nullptr;
    check(run_export(path, ExportFormat::text, text) == status);
  }
  return 0;
}
