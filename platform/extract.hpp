// Packet extraction (stands in for the outside unzip program): the regular
// files of an archive go into a directory; nothing is written outside it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace pc::extract {

struct Result {
  bool ok = false;
  std::string reason;               // why not, for a notice; empty when ok
  std::vector<std::string> files;   // names written
  std::vector<std::string> refused; // entries refused, with the reason
};

struct Limits {
  std::uint64_t max_total_bytes = 1ull << 30;  // 1 GiB in all
  std::uint64_t max_entries = 100000;
};

Result packet(const std::string& archive_path, const std::string& dest_dir = ".",
              const Limits& limits = {});

// Tests: force the unzip-program fallback path for every archive.
void force_fallback(bool on);

}  // namespace pc::extract
