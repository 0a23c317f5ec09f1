// Small pieces the file-format tests share: text as body bytes, and a
// message header with a sub and a title.
#pragma once
#include <cstdint>
#include <cstring>
#include <span>
#include <string>

#include "reader/format/msg_header.hpp"

namespace testing_format {

inline std::span<const std::uint8_t> span_of(const std::string& s) {
  return {reinterpret_cast<const std::uint8_t*>(s.data()), s.size()};
}

// Message 1 of 2 of a sub (not personal mail).
inline msg_header header_of(const char* sub, const char* title) {
  msg_header h{};
  std::strncpy(h.sub_name, sub, kSubNameField);
  std::strncpy(h.title, title, kTitleField);
  h.msg_number = 1;
  h.msg_count = 2;
  return h;
}

}  // namespace testing_format
