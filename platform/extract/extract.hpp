// Packet extraction (stands in for the outside unzip program): the regular
// files of an archive go into a directory; nothing is written outside it and
// nothing in it is replaced but the caller's work file.
//
// The rules:
// - Archives: ZIP, LHA, RAR, 7-Zip and tar, with any compression filter.
// - Only plain names become files: a leading "./" is dropped; a name with a
//   directory part ('/' or '\\'), a ".." component, an absolute path or a
//   control character is refused, never flattened. Directory entries are
//   skipped, and refused only when a file of the archive has the same name.
// - Links, devices, FIFOs, sockets and encrypted entries are refused.
// - A name beginning with a dot, or matching one of the caller's protected
//   patterns (DOS wild cards, any case: "*.rsp", "message.???"), is refused.
// - Names compare without regard to case, as on DOS; a later entry with the
//   name of an earlier one is refused as a duplicate (the first one decides).
// - A name that is already there is never replaced or written through,
//   whatever holds it, and is refused. The one exception is the work file
//   (matched in any case, written under the caller's spelling): it replaces
//   a regular file of that name, never a link or anything else, and never the
//   packet itself.
// - Each file is written under a temporary name beside its final name
//   (created O_EXCL | O_NOFOLLOW) and moved into place only when complete by
//   a rename that cannot replace (renameat2 RENAME_NOREPLACE, or link() where
//   the file system lacks it): the check is the last step itself, so a name
//   made meanwhile is not replaced either. The work file is renamed over a
//   name that lstat, just before, showed to be a regular file (a rename
//   replaces the name, never writes through it). Files get mode 0644 (less
//   the umask) and the archive's modification time.
// - Limits: a ZIP's central directory is read before anything is written;
//   more entries than the limit, or declared sizes summing past the byte
//   limit, refuse the packet at once. While writing, the entries read and
//   the bytes actually written count against the same limits (the only check
//   for other formats, and for a ZIP whose sizes lie).
// - A damaged entry (data failing its check or not decompressing) is listed
//   in refused as "name (damaged)", what was written of it removed, and the
//   extraction goes on with the next entry where the archive allows it. The
//   work file damaged is kept as far as it was read, and said so.
// - Whatever stops the extraction (an archive that cannot be read on, a
//   limit, a write error, cancellation) removes every file the extraction
//   wrote: a packet refused that way leaves the directory as it was.
// - Temporaries (".quillpak-<hex>.part" files and the fallback's
//   ".quillpak-unzip-<hex>" directory) are held under flock while they exist
//   and registered with the exit clean-up (platform/pc/exit_cleanup.hpp); a
//   signal handler that runs it leaves none. After SIGKILL the sweep removes
//   those whose lock nobody holds: packet() sweeps its destination first.
// - A ZIP is read by our own reader (stored and deflated entries; libarchive
//   when it does not start with a local header or holds a method only
//   libarchive reads), every other archive by libarchive, loaded then.
// - ZIP entries whose compression the reader lacks (the shrink, reduce and
//   implode methods of old ZIP packets) are extracted by the unzip program on
//   PATH (absolute directories only), with the same rules, into the private
//   directory; only the regular files it made are copied into place. The
//   child runs in a session of its own and dies with the program
//   (PR_SET_PDEATHSIG, and its group is killed by the exit clean-up).
//   force_fallback(true) sends every entry that way.
//
// ok means at least one file was written and nothing stopped the extraction:
// refused and damaged entries are listed but do not make it fail (a packet
// with a stray link and a good tidepost.msg is ok). When nothing was written,
// reason is "damaged archive" when an entry was damaged, else names the first
// refusal ("entry refused: ../x (path outside the directory)") or says
// "packet holds no files". When something stopped the extraction, ok is
// false, reason says why, and files is empty: nothing was left.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace pc::extract {

struct Result {
  bool ok = false;
  std::string reason;               // why not, for a notice; empty when ok
  std::vector<std::string> files;   // names written
  std::vector<std::string> refused; // entries refused or damaged, with the reason
  // The work file failed its check (or came out short): what was read of it
  // is in place and listed in files; work_file_damage says so for a notice.
  bool work_file_damaged = false;
  std::string work_file_damage;     // "failed its check, 1234 bytes kept"
};

struct Limits {
  std::uint64_t max_total_bytes = 1ull << 30;  // 1 GiB in all
  std::uint64_t max_entries = 100000;
};

struct Progress {
  std::uint64_t bytes = 0;    // written so far
  std::uint64_t entries = 0;  // entries read so far
};
// Called before each entry, after each 64 KiB written and about every 50 ms
// while the unzip program runs; false cancels the extraction.
using ProgressFn = std::function<bool(const Progress&)>;

struct Options {
  std::vector<std::string> protected_names;  // DOS wild cards, any case
  std::string work_file;                     // the one name that may replace a file
  ProgressFn progress;
};

Result packet(const std::string& archive_path, const std::string& dest_dir = ".",
              const Limits& limits = {}, const Options& options = {});

// Removes the temporaries of extractions into dir that are no longer running
// (killed before they could clean up); how many were removed.
std::size_t sweep_stale(const std::string& dir);

// Tests: force the unzip-program fallback path for every archive.
void force_fallback(bool on);

}  // namespace pc::extract
