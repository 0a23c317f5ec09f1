// The message loop: one header and its body at a time.
#include "reader/message_file.hpp"

#include <cstring>
#include <new>
#include <vector>

#include "platform/pc/process.hpp"
#include "reader/commands.hpp"
#include "reader/format/sub_table.hpp"
#include "reader/message_moves.hpp"
#include "reader/reader_screen.hpp"
#include "reader/reader_state.hpp"
#include "reader/reply.hpp"
#include "reader/reply_list.hpp"
#include "screen/screen.hpp"

namespace {

// Bodies up to this length are read without asking the file's length
// first; a longer one is held to what the file has left, so that a damaged
// length asks for no more memory than that.
constexpr std::uint32_t kBodyReadAtOnce = 64 * 1024;

// A body buffer of the bytes the file really holds (at most body_length);
// a file that ends inside the body gives the partial body.
std::vector<std::uint8_t> read_body(pc::File& file, std::uint32_t body_length) {
  std::uint64_t wanted = body_length;
  if (body_length > kBodyReadAtOnce) {
    const std::int64_t left = file.length() - file.tell();
    wanted = std::min<std::uint64_t>(body_length, left > 0 ? static_cast<std::uint64_t>(left) : 0);
  }
  std::vector<std::uint8_t> body;
  try {
    body.resize(static_cast<std::size_t>(wanted));
  } catch (const std::bad_alloc&) {
    // Printed after the terminal is restored, so that it stays on the
    // normal screen.
    pc::exit_with_message(kExitNoMemory, kNoMemoryMessage);
  }
  const long got = file.read(body);
  body.resize(got > 0 ? static_cast<std::size_t>(got) : 0);
  return body;
}

// The loop's sub table in reader_state for as long as the loop runs.
class SubTableInUse {
 public:
  explicit SubTableInUse(pc::File& file) : table_(file) { reader_state.sub_table = &table_; }
  ~SubTableInUse() { reader_state.sub_table = nullptr; }
  SubTableInUse(const SubTableInUse&) = delete;
  SubTableInUse& operator=(const SubTableInUse&) = delete;

 private:
  PendingSubTable table_;
};

bool starts_new_sub(const msg_header& h) {
  const char* current = reader_state.current_sub;
  return std::strncmp(h.sub_name, current, std::strlen(current)) != 0;
}

}  // namespace

void read_message_file(pc::File& file, const char* rsp_path, const char* editor_cmd) {
  char name_line[kTextBuffer] = "";
  const ReplyListTarget replies(rsp_path, editor_cmd);
  file.seek(0);
  reader_state.rsp_path = rsp_path;
  std::strcpy(reader_state.current_sub, " ");
  reader_state.sub_start = 0;
  const SubTableInUse subs(file);
  for (;;) {
    const std::int64_t at = file.tell();
    msg_header h{};
    if (read_header(file, h) < kHeaderBytes) break;
    if (starts_new_sub(h)) {
      std::strncpy(reader_state.current_sub, h.sub_name, kTextBuffer - 1);
      reader_state.current_sub[kTextBuffer - 1] = '\0';
      reader_state.sub_start = at;
    }
    const std::vector<std::uint8_t> body = read_body(file, h.body_length);
    const int code = view_message(file, h, body, name_line);
    cursor_to(1, 25);
    if (code == CMD_REPLY || code == CMD_REPLY_QUOTE) {
      compose_reply(h, rsp_path, body, code, name_line, editor_cmd);
    }
    if (code == CMD_SKIP_SUB) skip_rest_of_sub(file, h);
    if (code == CMD_QUIT) break;
  }
}
