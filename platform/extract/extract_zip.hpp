// Reading a ZIP packet with our own reader: the central directory gives the
// entries, in the order of their local headers, and each goes through the
// rules; entries in the old methods go to the unzip fallback. ZIPs that do
// not start with a local header (bytes put before them), or that hold an
// entry in a method only libarchive reads, are left to libarchive.
#pragma once
#include "platform/extract/extract.hpp"
#include "platform/extract/extract_output.hpp"
#include "platform/extract/extract_report.hpp"

namespace pc::extract {

// Extracts the archive open as fd when it is a ZIP for this reader; false,
// nothing done, when it is not.
bool extract_zip(int fd, Output& out, Report& report, const Limits& limits,
                 const Options& options, bool defer_all);

}  // namespace pc::extract
