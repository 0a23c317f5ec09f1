// The unzip fallback: private directory, runs of entries, copying the files.
//
// unzip's writing cannot be counted as it happens, so the entries go to it in
// runs whose declared sizes, each taken at the largest of the run, fit in
// what is left of the byte budget, and no file of the run may grow past that
// largest size. The private directory never holds more than the budget.
// A run that fails in a way one member can cause (a bad CRC, a member
// growing past its size) is run again member by member: the one that fails
// alone is damaged, the others come out.
#include "platform/extract/extract_fallback.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <vector>

#include "platform/extract/extract_temp.hpp"
#include "platform/extract/extract_unzip.hpp"

namespace pc::extract {
namespace {

constexpr std::size_t max_run_members = 256;
// A run, the retry of one of its members, the directory and a file being
// written are registered at once.
static_assert(max_run_members + 8 <= kCleanupSlots);

struct Run {
  std::size_t count = 0;
  std::uint64_t max_file_bytes = 0;
};

// The next run from entries within budget bytes: count 0 when the first
// entry alone does not fit.
Run next_run(std::span<const FallbackEntry> entries, std::uint64_t budget) {
  Run run;
  for (const FallbackEntry& e : entries) {
    if (run.count == max_run_members) break;
    if (!e.size) {  // undeclared: anything up to the budget, so it runs alone
      if (run.count == 0) run = {1, budget};
      break;
    }
    const std::uint64_t largest = std::max(run.max_file_bytes, *e.size);
    if (largest > 0 && run.count + 1 > budget / largest) break;
    run.max_file_bytes = largest;
    ++run.count;
  }
  return run;
}

// Copies one produced file into the destination (whole, or as far as it
// goes for a damaged work file), then removes it. False when the
// extraction must stop.
bool copy_into_place(int dir, const FallbackEntry& e, bool whole, Output& out, Report& report) {
  struct stat st {};
  const bool present =
      fstatat(dir, e.file.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
  whole = whole && present && (!e.size || static_cast<std::uint64_t>(st.st_size) == *e.size);
  if (!present || (!whole && !e.target.keep_damaged)) {
    if (present) unlinkat(dir, e.file.c_str(), 0);
    report.damaged(e.member);
    return true;
  }
  // unzip may have given the file the archive's permissions; the directory
  // is private and unzip has finished, so the regular file stays one.
  fchmodat(dir, e.file.c_str(), S_IRUSR | S_IWUSR, 0);
  Fd file(openat(dir, e.file.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file) {
    report.fail("cannot read " + e.file + ": " + std::strerror(errno));
    return false;
  }
  const auto source = [&](std::span<char> buf) -> std::ptrdiff_t {
    ssize_t n;
    do {
      n = read(file.get(), buf.data(), buf.size());
    } while (n < 0 && errno == EINTR);
    if (n < 0) return kUnreadable;
    return n == 0 && !whole ? kDamaged : n;
  };
  const Output::Outcome outcome = out.write(e.target, source, st.st_mtim);
  unlinkat(dir, e.file.c_str(), 0);
  if (outcome.status == Output::Status::source_failed) {
    report.fail("cannot read " + e.file);
    return false;
  }
  return report.record(outcome, e.target.name, e.member, out);
}

class Runner {
 public:
  Runner(std::string program, int archive_fd, int dir_fd, Output& out, Report& report)
      : program_(std::move(program)),
        archive_fd_(archive_fd),
        dir_fd_(dir_fd),
        out_(out),
        report_(report) {}

  // Extracts a run of entries; false when the extraction must stop.
  bool extract(std::span<const FallbackEntry> batch, std::uint64_t max_file_bytes) {
    std::vector<std::string> members;
    std::vector<CleanupPath> made;  // what unzip may leave if we are killed
    members.reserve(batch.size());
    made.reserve(batch.size());
    for (const FallbackEntry& e : batch) {
      members.push_back(e.member);
      made.emplace_back(dir_fd_, e.file, CleanupKind::file);
    }
    const unzip::Run ran =
        unzip::run(program_, archive_fd_, dir_fd_, members, max_file_bytes, out_.monitor());
    switch (ran.status) {
      case unzip::Status::ok:
        return copy_all(batch, true);
      case unzip::Status::member_failed:
        if (batch.size() == 1) return copy_all(batch, false);
        return one_by_one(batch, max_file_bytes);
      case unzip::Status::cancelled:
        report_.fail(kCancelled);
        return false;
      case unzip::Status::failed:
        break;
    }
    report_.fail(ran.reason);
    return false;
  }

 private:
  bool copy_all(std::span<const FallbackEntry> batch, bool whole) {
    for (const FallbackEntry& e : batch) {
      if (!copy_into_place(dir_fd_, e, whole, out_, report_)) return false;
    }
    return true;
  }

  bool one_by_one(std::span<const FallbackEntry> batch, std::uint64_t max_file_bytes) {
    // unzip never overwrites (-n): what the failed run made goes first.
    for (const FallbackEntry& e : batch) unlinkat(dir_fd_, e.file.c_str(), 0);
    for (std::size_t i = 0; i < batch.size(); ++i) {
      if (!extract(batch.subspan(i, 1), max_file_bytes)) return false;
    }
    return true;
  }

  std::string program_;
  int archive_fd_;
  int dir_fd_;
  Output& out_;
  Report& report_;
};

}  // namespace

void extract_with_unzip(int archive_fd, std::span<const FallbackEntry> entries, Output& out,
                        Report& report) {
  if (entries.empty()) return;
  std::string program = unzip::find_program();
  if (program.empty()) {
    report.fail("unsupported compression method (no unzip program found)");
    return;
  }
  std::optional<Temporary> dir = Temporary::make(out.fd(), TempKind::directory);
  if (!dir) {
    report.fail(std::string("cannot make a working directory: ") + std::strerror(errno));
    return;
  }
  Runner runner(std::move(program), archive_fd, dir->fd(), out, report);
  while (!entries.empty()) {
    const Run run = next_run(entries, out.remaining());
    if (run.count == 0) {
      report.fail(out.too_large_reason());
      return;
    }
    if (!runner.extract(entries.first(run.count), run.max_file_bytes)) return;
    entries = entries.subspan(run.count);
  }
}

}  // namespace pc::extract
