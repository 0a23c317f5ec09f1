// Packet extraction (stands in for the outside unzip program): the regular
// files of an archive go into a directory; nothing is written outside it.
//
// The rules:
// - Archives: ZIP, LHA, RAR, 7-Zip and tar, with any compression filter.
// - Only plain names become files: a leading "./" is dropped; a name with a
//   directory part ('/' or '\\'), a ".." component, an absolute path or a
//   control character is refused, never flattened. Directory entries are
//   skipped, and refused only when a file of the archive has the same name.
// - Links, devices, FIFOs, sockets and encrypted entries are refused.
// - Names compare without regard to case, as on DOS; a later entry with the
//   name of an earlier one is refused as a duplicate (the first one decides).
// - A name held in the destination by a directory, a link or anything but a
//   regular file is refused (never followed); a regular file is replaced, but
//   never the packet itself.
// - Each file is written under a temporary name beside its final name and
//   renamed into place when complete, so no partial file is ever left. Files
//   get mode 0644 (less the umask) and the archive's modification time.
// - Limits stop the extraction: bytes actually written in all (the partial
//   file is removed), and the number of entries.
// - Entries whose compression libarchive lacks (the shrink, reduce and
//   implode methods of old ZIP packets) are extracted by the unzip program on
//   PATH (absolute directories only), with the same rules, into a private
//   directory under the destination that is removed afterwards; only the
//   regular files it made are copied into place. force_fallback(true) sends
//   every entry that way.
//
// ok means at least one file was written and nothing stopped the extraction:
// refused entries are listed but do not make it fail (a packet with a stray
// link and a good tidepost.msg is ok). When nothing was written, reason names
// the first refusal ("entry refused: ../x (path outside the directory)") or
// says "packet holds no files". When an error stopped the extraction (damaged
// archive, a limit, a write error), ok is false and reason says why; the
// complete files written before it stay and are listed.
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
