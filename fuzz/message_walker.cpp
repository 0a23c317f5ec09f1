// The message loop over an arbitrary message file, driven by keys.
//
// Input: a flags byte (bit 0: an editor command that runs, bit 1: the
// mouse in use, bits 2-3: the library's update method, 1 when 0, bit 4: a
// monochrome adapter), a count n, n bytes that pick the reader's keys, and
// the rest is the message file.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>

#include "fuzz/fresh_pc.hpp"
#include "fuzz/reader_keys.hpp"
#include "fuzz/scratch_dir.hpp"
#include "platform/pc/file.hpp"
#include "platform/pc/process.hpp"
#include "reader/app.hpp"
#include "reader/message_file.hpp"
#include "reader/reader_state.hpp"

namespace {

constexpr std::size_t kMaxFileBytes = 64 * 1024;

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  // The shell key runs COMSPEC: make it a program that ends at once.
  setenv("COMSPEC", "/bin/true", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  if (in.size() < 2) return 0;
  const std::uint8_t flags = in[0];
  const std::size_t n = std::min<std::size_t>(in[1], in.size() - 2);
  const std::span<const std::uint8_t> keys = in.subspan(2, n);
  const std::span<const std::uint8_t> file = in.subspan(2 + n);
  if (file.size() > kMaxFileBytes) return 0;

  const auto method = static_cast<std::uint8_t>(std::max((flags >> 2) & 3, 1));
  pc::HeadlessPresenter& script = fuzz::fresh_reader(method, flags & 16);
  const fuzz::InScratchDir here;  // the loop's files: tidepost.msg, MAIL.rsp, message.txt
  if (flags & 2) mouse_start(kMouseOn);
  fuzz::script_reader_keys(script, keys);
  fuzz::write_scratch_file("tidepost.msg", file);
  std::optional<pc::File> f = pc::File::open("tidepost.msg", pc::File::Mode::Read);
  if (!f) std::abort();
  try {
    read_message_file(*f, "MAIL.rsp", (flags & 1) ? "true %1" : "");
  } catch (const pc::ScriptExhausted&) {
  } catch (const pc::ProgramExit&) {
  }
  // The loop's state stays inside its buffer; the sub's offset may lie past
  // the end (a body longer than the file was skipped) but never before it.
  const ReaderState& state = reader_state;
  if (std::memchr(state.current_sub, '\0', sizeof state.current_sub) == nullptr) std::abort();
  if (state.sub_start < 0) std::abort();
  return 0;
}
