// The message file's record header: 172 bytes, little-endian, read and
// written field by field.
#pragma once
#include <array>
#include <cstdint>
#include <span>

#include "platform/pc/file.hpp"

constexpr int kHeaderBytes = 172;
constexpr int kTitleField = 81;
constexpr int kSubNameField = 83;

struct msg_header {
  // Each text keeps one byte more than its field, so it always ends in NUL
  // even when the field holds none.
  char title[kTitleField + 1];
  char sub_name[kSubNameField + 1];
  std::uint32_t body_length;
  std::uint16_t msg_number;
  std::uint16_t msg_count;  // 0 marks personal mail
};

// Decodes 172 bytes.
msg_header decode_header(std::span<const std::uint8_t, kHeaderBytes> bytes);
// The body_length of 172 bytes alone, for a walk over the records.
std::uint32_t body_length_of(std::span<const std::uint8_t, kHeaderBytes> bytes);
std::array<std::uint8_t, kHeaderBytes> encode_header(const msg_header& h);

// Reads one header at the file position: the bytes read (0 at the end of the
// file or on an error). Fewer than 172 means the file ends inside a header;
// the header is then left empty.
int read_header(pc::File& file, msg_header& h);
