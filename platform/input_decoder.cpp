// Placeholder until the decoder lands: every byte dropped.
#include "platform/input_decoder.hpp"

namespace pc {

void InputDecoder::feed(std::string_view, std::vector<InputEvent>&) {}
void InputDecoder::flush_pending(std::vector<InputEvent>&) { buf_.clear(); }

}  // namespace pc
