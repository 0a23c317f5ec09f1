// The message window's row count for a body, against the rows the body
// really takes when it is rendered into a window that cannot run out.
//
// Input: four bytes of declared length (little-endian), then the body.
#include <cstdint>
#include <cstdlib>
#include <span>

#include "fuzz/fresh_pc.hpp"
#include "reader/body.hpp"
#include "reader/format/body_cursor.hpp"
#include "reader/format/body_markup.hpp"
#include "reader/reader_state.hpp"
#include "wnlib/wnlib.hpp"

namespace {

constexpr std::size_t kMaxBodyBytes = 16 * 1024;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  if (in.size() < 4 || in.size() - 4 > kMaxBodyBytes) return 0;
  const std::uint32_t declared = static_cast<std::uint32_t>(in[0]) | in[1] << 8 | in[2] << 16 |
                                 static_cast<std::uint32_t>(in[3]) << 24;
  const std::span<const std::uint8_t> body = in.subspan(4);

  const int rows = count_body_lines(declared, body);
  if (rows < 16 || rows > kMaxBodyRows) std::abort();
  // Only the declared bytes count: the rest of the buffer changes nothing.
  const std::span<const std::uint8_t> counted = body.first(std::min<std::size_t>(declared, body.size()));
  if (count_body_lines(static_cast<std::uint32_t>(counted.size()), counted) != rows) std::abort();
  if (rows >= kMaxBodyRows) return 0;

  // Rendered as the reader does, from the date line's end, into a window of
  // many more rows, the cursor never passes the count.
  const fuzz::FreshReader reader;
  const int w = wn_createw(rows + 64, 80, 1, 7, 1, 1, 16, 80, 0, 5, nullptr, nullptr);
  if (!wn_valid(w)) std::abort();
  msg_header h{};
  h.body_length = static_cast<std::uint32_t>(counted.size());
  int lines = 0;
  reader_state.body_pos = static_cast<std::int64_t>(body_parts(counted).text_start);
  render_body(w, h, RENDER_WINDOW, counted, lines);
  if (wn_table[w]->tiles[0]->currow > rows) std::abort();
  wn_delw(w);
  return 0;
}
