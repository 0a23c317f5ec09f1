// A random message file through the command line's export: mbox always in
// UTF-8, one message for each header the file holds (a body cut short
// still counts), status 0 exactly when the file is a whole sequence of
// records, and the text export over the same file without a fault.
//
// Input: a flags byte (bit 0: the text export too), then the message file.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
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

// Runs an export into memory: its status and output.
int run_export(const std::string& path, ExportFormat format, std::string& out) {
  char* buf = nullptr;
  std::size_t len = 0;
  std::FILE* o = ::open_memstream(&buf, &len);
  std::FILE* e = std::fopen("/dev/null", "w");
  check(o && e);
  const int status = export_packet(path, format, {}, o, e);
  std::fclose(o);
  std::fclose(e);
  out.assign(buf, len);
  std::free(buf);
  return status;
}

// Messages of an mbox export: the From_ lines where a message starts (the
// first line, and after the blank line that ends a message); any other
// "From " at a line's start would be a text line left unquoted.
std::size_t from_lines(std::string_view mbox) {
  std::size_t n = 0;
  for (std::size_t at = 0; at < mbox.size();) {
    const std::size_t nl = mbox.find('\n', at);
    const std::string_view line = mbox.substr(at, nl == std::string_view::npos ? nl : nl - at);
    if (line.starts_with("From ")) ++n;
    if (nl == std::string_view::npos) break;
    at = nl + 1;
  }
  return n;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  const std::span<const std::uint8_t> file(data + 1, size - 1);
  fuzz::empty_scratch_dir();
  fuzz::write_scratch_file("tidepost.msg", file);
  const std::string path = (fuzz::scratch_dir() / "tidepost.msg").string();

  const Records want = records_of(file);
  std::string mbox;
  const int status = run_export(path, ExportFormat::mbox, mbox);
  check(status == (want.whole ? 0 : 1));
  check(is_utf8(mbox));
  check(from_lines(mbox) == want.messages);
  if (data[0] & 1) {
    std::string text;
    check(run_export(path, ExportFormat::text, text) == status);
  }
  return 0;
}
