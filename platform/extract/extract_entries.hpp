// Reading an archive's entries through libarchive: each one checked against
// the rules and written through the destination, or deferred to the unzip
// fallback when libarchive lacks its compression.
#pragma once
#include <archive.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "platform/extract/extract.hpp"
#include "platform/extract/extract_fallback.hpp"
#include "platform/extract/extract_output.hpp"
#include "platform/extract/extract_report.hpp"

namespace pc::extract {

class Extraction {
 public:
  Extraction(archive* a, int fd, Output& out, Report& report, const Limits& limits,
             const Options& options, bool defer_all)
      : a_(a), fd_(fd), out_(out), report_(report), limits_(limits), options_(options),
        defer_all_(defer_all) {}

  // Reads every entry; false when something stopped the reading.
  bool read_entries();

  // A directory entry is refused when a file has its name.
  void check_directories();

  const std::vector<FallbackEntry>& deferred() const { return deferred_; }

 private:
  bool check_zip_directory();
  bool entry(struct archive_entry* e, bool header_whole);
  bool write(FallbackEntry entry, const std::optional<timespec>& mtime);
  bool is_work_file(const std::string& name) const;

  archive* a_;
  int fd_;
  Output& out_;
  Report& report_;
  const Limits& limits_;
  const Options& options_;
  bool defer_all_;
  std::set<std::string> names_;                                  // keys of file names seen
  std::vector<std::pair<std::string, std::string>> directories_;  // name, member
  std::vector<FallbackEntry> deferred_;                          // for the unzip fallback
};

}  // namespace pc::extract
