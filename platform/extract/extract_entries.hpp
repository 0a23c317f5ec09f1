// The rules for one entry of an archive, whatever reads it: its name and
// type checked, then written through the destination, or deferred to the
// unzip fallback when the reader lacks its compression.
#pragma once
#include <time.h>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/extract/extract.hpp"
#include "platform/extract/extract_fallback.hpp"
#include "platform/extract/extract_output.hpp"
#include "platform/extract/extract_report.hpp"

namespace pc::extract {

struct ZipDirectory;

// What the archive says of an entry before its data.
struct EntryHeader {
  std::string_view member;                  // the name stored in the archive
  bool directory = false;
  std::optional<std::string_view> refusal;  // why it is not a regular file
  bool encrypted = false;
  bool whole = true;                        // the header was read whole
  std::optional<std::uint64_t> size;        // the size it declares
  std::optional<timespec> mtime;
};

// The data of the current entry, read as a Source reads.
class EntryData {
 public:
  virtual ~EntryData() = default;
  virtual std::ptrdiff_t read(std::span<char> buf) = 0;
  // The data failed because the reader lacks the entry's compression.
  virtual bool unsupported() const = 0;
};

class Extraction {
 public:
  // defer_all: every entry goes to the unzip fallback.
  Extraction(Output& out, Report& report, const Limits& limits, const Options& options,
             bool defer_all)
      : out_(out), report_(report), limits_(limits), options_(options), defer_all_(defer_all) {}

  // The archive is a ZIP: the entries its reader cannot decompress go to the
  // unzip fallback, where otherwise they stop the extraction.
  void set_zip(bool zip) { zip_ = zip; }

  // False, the report failed, when the caller cancelled.
  bool keep_going();
  // Counts one more entry; false, the report failed, past the limit.
  bool count_entry();
  // The limits against a ZIP's own account of itself, before anything is
  // written; false, the report failed, when they refuse the packet.
  bool check_zip_directory(const std::optional<ZipDirectory>& dir);

  // Takes one entry through the rules; false when the extraction must stop.
  bool entry(const EntryHeader& header, EntryData& data);

  // A directory entry is refused when a file has its name.
  void check_directories();

  const std::vector<FallbackEntry>& deferred() const { return deferred_; }

 private:
  bool write(FallbackEntry entry, const std::optional<timespec>& mtime, EntryData& data);
  bool is_work_file(const std::string& name) const;

  Output& out_;
  Report& report_;
  const Limits& limits_;
  const Options& options_;
  bool defer_all_;
  bool zip_ = false;
  std::uint64_t count_ = 0;
  std::set<std::string> names_;                                  // keys of file names seen
  std::vector<std::pair<std::string, std::string>> directories_;  // name, member
  std::vector<FallbackEntry> deferred_;                          // for the unzip fallback
};

}  // namespace pc::extract
