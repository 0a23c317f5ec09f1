// Standard output through the ANSI driver, mixed with direct console
// output, in any text mode, page and row count.
//
// Input: a set-up byte (bits 0-1 the mode, bits 2-4 the page), a row
// count byte, then chunks: a head byte (bits 0-1 how the chunk is written,
// bits 2-7 its length) and that many bytes.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <string_view>

#include "fuzz/fresh_pc.hpp"
#include "platform/pc/console.hpp"
#include "platform/pc/video.hpp"

namespace {

namespace console = pc::console;
namespace video = pc::video;

constexpr std::uint8_t kModes[] = {3, 7, 1, 0};

void set_up(std::uint8_t how, std::uint8_t rows) {
  video::set_mode(kModes[how & 3]);
  video::set_rows(1 + rows % 50);
  video::set_active_page(static_cast<std::uint8_t>((how >> 2) & 7));
}

void write_chunk(std::uint8_t how, std::string_view bytes) {
  switch (how & 3) {
    case 0: console::write(bytes); break;
    case 1: console::cputs(bytes); break;
    case 2:
      for (char c : bytes) console::put(c);
      break;
    case 3:
      console::set_text_attr(bytes.empty() ? 0x07 : static_cast<std::uint8_t>(bytes[0]));
      console::print("%.*s", static_cast<int>(bytes.size()), bytes.data());
      break;
  }
}

// The cursor stays on the screen whatever was written.
void check_cursor() {
  const video::CursorInfo c = video::get_cursor(video::active_page());
  if (c.col >= video::cols() || c.row >= video::rows()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  if (in.size() < 2) return 0;
  const fuzz::FreshPc pc;
  set_up(in[0], in[1]);
  in = in.subspan(2);
  while (!in.empty()) {
    const std::uint8_t head = in[0];
    const std::size_t n = std::min<std::size_t>(head >> 2, in.size() - 1);
    const auto chunk = in.subspan(1, n);
    write_chunk(head, std::string_view(reinterpret_cast<const char*>(chunk.data()), chunk.size()));
    check_cursor();
    in = in.subspan(1 + n);
  }
  // What the console shows last has at most one line per row.
  const std::string text = console::screen_text_utf8();
  if (std::count(text.begin(), text.end(), '\n') > video::rows()) std::abort();
  return 0;
}
