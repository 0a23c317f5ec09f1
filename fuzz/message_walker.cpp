// The message loop over an arbitrary message file, driven by keys.
//
// Input: a flags byte (bit 0: an editor command that runs, bit 1: the
// mouse in use, bits 2-3: the library's update method, 1 when 0, bit 4: a
// monochrome adapter, bits 5-6: how the editor and the shell end,
// fuzz::Children, bit 7: plain mode, /A), a count n, n bytes that pick the
// reader's keys, and the rest is the message file. The editor and the shell run in-process
// (fuzz/fake_children.hpp), and long title lists are shortened
// (cap_title_lists).
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "fuzz/fake_children.hpp"
#include "fuzz/fresh_pc.hpp"
#include "fuzz/reader_keys.hpp"
#include "fuzz/scratch_dir.hpp"
#include "platform/pc/console.hpp"
#include "platform/pc/file.hpp"
#include "platform/pc/process.hpp"
#include "reader/app.hpp"
#include "reader/format/msg_header.hpp"
#include "reader/message_file.hpp"
#include "reader/reader_state.hpp"

namespace {

constexpr std::size_t kMaxFileBytes = 64 * 1024;

// A sub's title list has count - number + 1 rows (in 16 bits) by its first
// header: a count below the number gives tens of thousands of rows, and
// opening such a list costs as much as a hundred ordinary runs. A message
// file of kMaxFileBytes holds fewer than 400 headers, so a list of kListRows
// rows acts as a longer one does (more rows than titles, the same keys,
// choices and frame); the count of such a header is lowered to give
// kListRows rows. It stays above 0 (personal mail keeps its count 0 and so
// its long list) and unequal to the number, so no other step changes; only
// the count shown differs.
constexpr int kListRows = 1024;
constexpr std::size_t kCountAt = 170;  // the header's msg_count, little-endian

std::uint16_t u16(int v) { return static_cast<std::uint16_t>(v); }

// The header layout the cap writes into, as the reader's own encoder has it.
bool count_field_at_offset() {
  msg_header h{};
  h.msg_count = 0xA55A;
  const auto bytes = encode_header(h);
  return bytes[kCountAt] == 0x5A && bytes[kCountAt + 1] == 0xA5;
}

void cap_title_lists(std::span<std::uint8_t> file) {
  static const bool layout_known = count_field_at_offset();
  if (!layout_known) std::abort();
  std::size_t at = 0;
  while (file.size() - at >= kHeaderBytes) {
    const msg_header h = decode_header(file.subspan(at).first<kHeaderBytes>());
    if (h.msg_count != 0 && u16(h.msg_count - h.msg_number + 1) > kListRows) {
      std::uint16_t count = u16(h.msg_number - 1 + kListRows);
      if (count == 0) count = u16(h.msg_number - 2 + kListRows);
      file[at + kCountAt] = static_cast<std::uint8_t>(count);
      file[at + kCountAt + 1] = static_cast<std::uint8_t>(count >> 8);
    }
    // The walk of the reader: each header, then its body passed over.
    if (h.body_length > file.size() - at - kHeaderBytes) break;
    at += kHeaderBytes + h.body_length;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  if (in.size() < 2) return 0;
  const std::uint8_t flags = in[0];
  const std::size_t n = std::min<std::size_t>(in[1], in.size() - 2);
  const std::span<const std::uint8_t> keys = in.subspan(2, n);
  if (in.size() - 2 - n > kMaxFileBytes) return 0;
  std::vector<std::uint8_t> file(in.begin() + static_cast<std::ptrdiff_t>(2 + n), in.end());
  cap_title_lists(file);

  const auto method = static_cast<std::uint8_t>(std::max((flags >> 2) & 3, 1));
  fuzz::use_fake_children(static_cast<fuzz::Children>((flags >> 5) & 3));
  fuzz::FreshReader reader(method, flags & 16);
  pc::HeadlessPresenter& script = reader.script();
  const fuzz::InScratchDir here;  // the loop's files: tidepost.msg, MAIL.rsp, message.txt
  if (flags & 2) mouse_start(kMouseOn);
  const bool plain = (flags & 128) != 0;
  if (plain) reader_state.plain_mode = 1;
  fuzz::script_reader_keys(script, keys);
  fuzz::write_scratch_file("tidepost.msg", file);
  std::optional<pc::File> f = pc::File::open("tidepost.msg", pc::File::Mode::Read);
  if (!f) std::abort();
  try {
    read_message_file(*f, "MAIL.rsp", (flags & 1) ? fuzz::kEditorCommand : "");
  } catch (const pc::ScriptExhausted&) {
  } catch (const pc::ProgramExit&) {
  }
  // The loop's state stays inside its buffer; the sub's offset may lie past
  // the end (a body longer than the file was skipped) but never before it.
  const ReaderState& state = reader_state;
  if (std::memchr(state.current_sub, '\0', sizeof state.current_sub) == nullptr) std::abort();
  if (state.sub_start < 0) std::abort();
  // Plain mode prints no escape of the program's own: with none in the
  // file, and the library not updating the screen through ANSI sequences,
  // none reached standard output.
  if (plain && method != 3 && std::find(file.begin(), file.end(), 0x1B) == file.end() &&
      pc::console::escapes_written() != 0) {
    std::abort();
  }
  return 0;
}
