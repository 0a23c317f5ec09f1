// The subs of a message file as the sub list counts them, read in one pass
// over its headers and kept while the file is read (it does not change
// under the reader).
//
// A header starts a new sub when the name remembered from the last one
// that did (79 bytes at most) does not begin with the whole of its name;
// so "Chat" after "Chat II" is no new sub.
#pragma once
#include <cstdint>
#include <span>
#include <stop_token>
#include <string>
#include <thread>
#include <vector>

#include "platform/pc/file.hpp"

struct SubEntry {
  std::int64_t offset;  // of the sub's first header
  std::string name;     // that header's sub_name
};

class SubTable {
 public:
  // One pass from offset 0 by reads of its own: the file's position stays.
  // A stop request ends the pass early, with the subs found so far.
  static SubTable read(const pc::File& file, std::stop_token stop = {});

  std::span<const SubEntry> subs() const { return subs_; }

 private:
  std::vector<SubEntry> subs_;
};

// The table of one message file, for as long as the file is read: a large
// file's table is built on a thread of its own from the start, so that the
// pass does not hold up the first message or the first list; a small one's
// when it is first needed. get() waits for it.
class PendingSubTable {
 public:
  // Files of this many bytes or more are read ahead.
  static constexpr std::int64_t kReadAheadBytes = 1 << 20;

  explicit PendingSubTable(const pc::File& file, std::int64_t read_ahead_from = kReadAheadBytes);
  ~PendingSubTable();  // stops a pass still going, and waits for it
  PendingSubTable(const PendingSubTable&) = delete;
  PendingSubTable& operator=(const PendingSubTable&) = delete;

  const SubTable& get();

 private:
  const pc::File& file_;
  SubTable table_;
  bool ready_ = false;
  std::jthread pass_;
};
