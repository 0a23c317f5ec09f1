// Header records of the message file.
#include "reader/format/msg_header.hpp"

#include <algorithm>
#include <cstring>

namespace {

constexpr int kBodyLengthAt = 164;
constexpr int kNumberAt = 168;
constexpr int kCountAt = 170;

void copy_text(char* dst, const std::uint8_t* src, int field) {
  std::memcpy(dst, src, static_cast<std::size_t>(field));
  dst[field] = '\0';
}

std::uint16_t u16(const std::uint8_t* p) { return static_cast<std::uint16_t>(p[0] | p[1] << 8); }

std::uint32_t u32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

}  // namespace

std::uint32_t body_length_of(std::span<const std::uint8_t, kHeaderBytes> b) {
  return u32(b.data() + kBodyLengthAt);
}

msg_header decode_header(std::span<const std::uint8_t, kHeaderBytes> b) {
  msg_header h{};
  copy_text(h.title, b.data(), kTitleField);
  copy_text(h.sub_name, b.data() + kTitleField, kSubNameField);
  h.body_length = u32(b.data() + kBodyLengthAt);
  h.msg_number = u16(b.data() + kNumberAt);
  h.msg_count = u16(b.data() + kCountAt);
  return h;
}

std::array<std::uint8_t, kHeaderBytes> encode_header(const msg_header& h) {
  std::array<std::uint8_t, kHeaderBytes> b{};
  std::memcpy(b.data(), h.title, strnlen(h.title, kTitleField));
  std::memcpy(b.data() + kTitleField, h.sub_name, strnlen(h.sub_name, kSubNameField));
  for (std::size_t i = 0; i < 4; ++i) {
    b[kBodyLengthAt + i] = static_cast<std::uint8_t>(h.body_length >> (8 * i));
  }
  b[kNumberAt] = static_cast<std::uint8_t>(h.msg_number);
  b[kNumberAt + 1] = static_cast<std::uint8_t>(h.msg_number >> 8);
  b[kCountAt] = static_cast<std::uint8_t>(h.msg_count);
  b[kCountAt + 1] = static_cast<std::uint8_t>(h.msg_count >> 8);
  return b;
}

int read_header(pc::File& file, msg_header& h) {
  std::array<std::uint8_t, kHeaderBytes> b{};
  const long n = file.read(b);
  if (n <= 0) return 0;
  if (n < kHeaderBytes) {
    h = msg_header{};
    return static_cast<int>(n);
  }
  h = decode_header(b);
  return kHeaderBytes;
}
