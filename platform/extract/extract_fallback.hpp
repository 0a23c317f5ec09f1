// The unzip fallback of packet extraction: the ZIP entries the reader cannot
// decompress (or every entry, when forced) are extracted by the unzip
// program into a private directory under the destination, and only the
// regular files it produced are copied into place under the usual rules.
#pragma once
#include <cstdint>
#include <optional>
#include <span>
#include <string>

#include "platform/extract/extract_output.hpp"
#include "platform/extract/extract_report.hpp"

namespace pc::extract {

struct FallbackEntry {
  std::string member;                 // the name stored in the archive
  std::string file;                   // the plain name unzip makes of it
  Output::Target target;              // where it goes in the destination
  std::optional<std::uint64_t> size;  // the size the archive declares
};

// Extracts entries of the archive open as archive_fd into out, recording
// into report. The private directory is removed in every case.
void extract_with_unzip(int archive_fd, std::span<const FallbackEntry> entries, Output& out,
                        Report& report);

}  // namespace pc::extract
