// Finding a text typed in the reader in CP437 bytes: case-insensitive for
// the letters of ASCII and of code page 437, and over the bytes the message
// window shows (body_byte): colour codes, the markup bytes, CRs and the like
// are not text, so a match may run across them.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// The byte with the same letter in lower case, or b: two bytes match when
// their folds are equal. Derived from the glyph table (upper case Ç..Ñ, Σ
// and Φ to their lower case bytes); every letter has at most one partner.
std::uint8_t fold_cp437(std::uint8_t b);

// A match: haystack bytes [begin, end), from its first matching byte to one
// past its last.
struct TextMatch {
  std::size_t begin;
  std::size_t end;
  bool operator==(const TextMatch&) const = default;
};

// A needle made ready for many haystacks. An empty needle, or one holding a
// byte that is never text (NUL, 1, 2, 3, backspace, CR), matches nothing.
//
// Matches are sought by an anchor: a pair of adjacent needle bytes chosen
// as unlikely in mail text. A candidate is a byte where a match may have
// its anchor; every match has its anchor on a candidate, in the haystack
// and in any part of it that holds the match.
class TextMatcher {
 public:
  explicit TextMatcher(std::span<const std::uint8_t> needle);

  // False when no haystack can hold the needle.
  bool can_match() const { return size_ > 0; }

  // The first match in the haystack, or none.
  std::optional<TextMatch> find(std::span<const std::uint8_t> haystack) const;

  // Whether a match may have its anchor at haystack[j].
  bool candidate(std::span<const std::uint8_t> haystack, std::size_t j) const;
  // The match whose anchor is haystack[j], or none.
  std::optional<TextMatch> match_around(std::span<const std::uint8_t> haystack, std::size_t j) const;
  // The match that begins at haystack[i], or none.
  std::optional<TextMatch> match_at(std::span<const std::uint8_t> haystack, std::size_t i) const;

  // The anchor's first three bytes in both cases (past the needle's end:
  // zeros), and how many needle bytes there are from the anchor on.
  struct Anchor {
    std::uint8_t lower[3], upper[3];
    std::size_t left;
  };
  const Anchor& anchor() const { return anchor_bytes_; }

 private:
  std::size_t size_ = 0;
  std::size_t anchor_ = 0;  // needle index of the anchor's first byte
  // Each byte of the needle in both cases, padded for 16-byte compares.
  std::vector<std::uint8_t> lower_, upper_;
  const std::uint8_t* fold_ = nullptr;  // the fold table
  Anchor anchor_bytes_{};
};

// The first match of the needle in the haystack, or none.
std::optional<TextMatch> find_text(std::span<const std::uint8_t> haystack,
                                   std::span<const std::uint8_t> needle);
