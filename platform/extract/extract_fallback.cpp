// The unzip fallback: private directory, runs of entries, copying the files.
//
// unzip's writing cannot be counted as it happens, so the entries go to it in
// runs whose declared sizes, each taken at the largest of the run, fit in
// what is left of the byte budget, and no file of the run may grow past that
// largest size. The private directory never holds more than the budget.
#include "platform/extract/extract_fallback.hpp"

#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <vector>

#include "platform/extract/extract_unzip.hpp"

namespace pc::extract {
namespace {

constexpr std::size_t max_run_members = 256;
constexpr const char* damaged = "damaged archive";

// A directory of mode 0700 under the destination, removed with all it holds.
class PrivateDir {
 public:
  explicit PrivateDir(const std::string& parent) {
    std::string templ = parent + "/.quillpak-unzip-XXXXXX";
    if (!mkdtemp(templ.data())) return;
    path_ = std::move(templ);
    fd_ = Fd(open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  }
  PrivateDir(const PrivateDir&) = delete;
  PrivateDir& operator=(const PrivateDir&) = delete;
  ~PrivateDir() {
    fd_.close();
    std::error_code ec;
    if (!path_.empty()) std::filesystem::remove_all(path_, ec);
  }
  explicit operator bool() const { return static_cast<bool>(fd_); }
  int fd() const { return fd_.get(); }

 private:
  std::string path_;
  Fd fd_;
};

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

// Copies one produced file into the destination, then removes it.
bool move_into_place(int dir, const FallbackEntry& e, Output& out, Report& report) {
  struct stat st {};
  if (fstatat(dir, e.name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode) ||
      (e.size && static_cast<std::uint64_t>(st.st_size) != *e.size)) {
    report.fail(damaged);
    return false;
  }
  // unzip may have given the file the archive's permissions; the directory
  // is private and unzip has finished, so the regular file stays one.
  fchmodat(dir, e.name.c_str(), S_IRUSR | S_IWUSR, 0);
  Fd file(openat(dir, e.name.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC));
  if (!file) {
    report.fail("cannot read " + e.name + ": " + std::strerror(errno));
    return false;
  }
  const auto source = [&](std::span<char> buf) -> std::ptrdiff_t {
    ssize_t n;
    do {
      n = read(file.get(), buf.data(), buf.size());
    } while (n < 0 && errno == EINTR);
    return n;
  };
  const Output::Outcome outcome = out.write(e.name, source, st.st_mtim);
  unlinkat(dir, e.name.c_str(), 0);
  if (outcome.status == Output::Status::source_failed) {
    report.fail("cannot read " + e.name);
    return false;
  }
  return report.record(outcome, e.name, e.member, out);
}

}  // namespace

void extract_with_unzip(int archive_fd, std::span<const FallbackEntry> entries, Output& out,
                        Report& report) {
  if (entries.empty()) return;
  const std::string program = unzip::find_program();
  if (program.empty()) {
    report.fail("unsupported compression method (no unzip program found)");
    return;
  }
  PrivateDir dir(out.path());
  if (!dir) {
    report.fail(std::string("cannot make a working directory: ") + std::strerror(errno));
    return;
  }
  while (!entries.empty()) {
    const Run run = next_run(entries, out.remaining());
    if (run.count == 0) {
      report.fail(out.too_large_reason());
      return;
    }
    const auto batch = entries.first(run.count);
    std::vector<std::string> members;
    members.reserve(batch.size());
    for (const FallbackEntry& e : batch) members.push_back(e.member);
    const unzip::Run ran = unzip::run(program, archive_fd, dir.fd(), members, run.max_file_bytes);
    if (!ran.ok) {
      report.fail(ran.reason);
      return;
    }
    for (const FallbackEntry& e : batch) {
      if (!move_into_place(dir.fd(), e, out, report)) return;
    }
    entries = entries.subspan(run.count);
  }
}

}  // namespace pc::extract
