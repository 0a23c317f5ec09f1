// Moves over whole messages, by their headers.
#include "reader/message_moves.hpp"

#include "reader/format/header_walk.hpp"
#include "reader/reader_state.hpp"

void back_one_message(pc::File& file, const msg_header& current) {
  const std::int64_t sub_start = reader_state.sub_start;
  file.seek(sub_start);
  msg_header first{};
  read_header(file, first);
  file.seek(sub_start);
  if (int{current.msg_number} < int{first.msg_number} + 2) return;
  const int target = int{current.msg_number} - 2;
  msg_header h{};
  HeaderWalk walk(file, sub_start);
  while (walk.next(h) && int{h.msg_number} != target) {
  }
  file.seek(walk.position());
}

void skip_rest_of_sub(pc::File& file, msg_header h) {
  HeaderWalk walk(file, file.tell());
  while (h.msg_number != h.msg_count && walk.next(h)) {
  }
  file.seek(walk.position());
}
