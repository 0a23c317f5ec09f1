// Searching the message file for a text: titles, senders (the body's first
// line) and the window's text of the bodies, message by message, out of
// large blocks of the file.
#pragma once
#include <cstddef>
#include <cstdint>
#include <limits>
#include <optional>
#include <span>
#include <string>

#include "platform/pc/file.hpp"

// A sub as the message loop keeps it: the offset of its first header and
// its name as the loop compares it (the first message's sub name, at most
// 79 bytes). A message whose sub name does not begin with it starts a new
// sub. The default is the loop's state before the file's first header.
struct SubPlace {
  std::int64_t start = 0;
  std::string name = " ";
  bool operator==(const SubPlace&) const = default;
};

enum class SearchField : std::uint8_t { title, sender, body };

struct SearchHit {
  std::int64_t header;  // offset of the matching message's header
  SubPlace sub;         // the sub it is read in
  SearchField field;    // the first of title, sender and body that matches
  // The match: bytes [begin, end) of the title, or of the body for the
  // sender and the body.
  std::size_t begin;
  std::size_t end;
  bool operator==(const SearchHit&) const = default;
};

constexpr std::int64_t kToEndOfFile = std::numeric_limits<std::int64_t>::max();

// The first message whose header lies in [from, to) and holds the needle
// (see TextMatcher), walking forward from the header at `from`, or none.
// `sub` is the loop's sub before it reads the header at `from` (for the
// message after the current one: the current sub). The walk stops at the
// end of the file or where it ends inside a header; a body cut short by
// the end is searched as far as it goes. Moves the file's position.
std::optional<SearchHit> find_next(pc::File& file, std::int64_t from, std::int64_t to,
                                   std::span<const std::uint8_t> needle, const SubPlace& sub = {});
