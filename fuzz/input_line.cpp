// The input field over a stream of keys, with any field length and buffer.
//
// Input: the field length (signed byte), the buffer size (0-100), the row
// (0-27), then typed keys (see script_typed_keys).
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <vector>

#include "fuzz/fresh_pc.hpp"
#include "fuzz/reader_keys.hpp"
#include "reader/input_line.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::span<const std::uint8_t> in(data, size);
  if (in.size() < 3) return 0;
  const int max_len = static_cast<std::int8_t>(in[0]);
  const std::size_t buffer_size = in[1] % 101;
  const int row = in[2] % 28;

  fuzz::FreshReader reader;
  pc::HeadlessPresenter& script = reader.script();
  fuzz::script_typed_keys(script, in.subspan(3));
  // Exactly the size asked for, on the heap, so a write past it is caught.
  std::vector<char> buffer(buffer_size, '#');
  int last_key = -1;
  try {
    input_line(max_len, buffer, row, last_key);
  } catch (const pc::ScriptExhausted&) {
    return 0;
  }
  if (buffer.empty()) return 0;
  if (last_key != 13 && last_key != 27) std::abort();
  // The text ends inside the field.
  const std::size_t field = std::min<std::size_t>(std::max(max_len, 0), buffer.size() - 1);
  if (!std::memchr(buffer.data(), '\0', field + 1)) std::abort();
  return 0;
}
