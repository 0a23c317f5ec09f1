// The replies already written to the packet's response file, as a pick
// list: view one, edit it in the editor, or delete it. A change rewrites
// the file whole, and only a file that is replies alone.
#pragma once
#include <cstdint>
#include <string>

// The keys of the list and of the reader key that opens it.
namespace reply_keys {
constexpr std::uint16_t kUpperR = 0x1352, kLowerR = 0x1372;  // R in the reader: the list
constexpr std::uint16_t kUpperE = 0x1245, kLowerE = 0x1265;  // edit
constexpr std::uint16_t kUpperK = 0x254B, kLowerK = 0x256B;  // delete, as Del
}  // namespace reply_keys

// The packet whose replies R lists, for as long as it is read.
class ReplyListTarget {
 public:
  ReplyListTarget(const char* rsp_path, const char* editor_cmd);
  ~ReplyListTarget();
  ReplyListTarget(const ReplyListTarget&) = delete;
  ReplyListTarget& operator=(const ReplyListTarget&) = delete;
};

// R: the list for the packet being read (nothing when none is); the screen
// is as before when it ends.
void show_reply_list();
void show_reply_list(const std::string& rsp_path, const char* editor_cmd);
