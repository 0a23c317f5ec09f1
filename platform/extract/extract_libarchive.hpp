// Reading an archive through libarchive (every archive but the ZIPs our own
// reader takes): each entry goes through the rules; the ZIP entries it
// cannot decompress go to the unzip fallback.
#pragma once
#include "platform/extract/extract.hpp"
#include "platform/extract/extract_output.hpp"
#include "platform/extract/extract_report.hpp"

namespace pc::extract {

void extract_with_libarchive(int fd, Output& out, Report& report, const Limits& limits,
                             const Options& options, bool defer_all);

}  // namespace pc::extract
