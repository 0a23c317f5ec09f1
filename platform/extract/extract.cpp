// Packet extraction: libarchive reads the archive, each entry is checked
// against the rules and written through the destination; the entries it
// cannot decompress go to the unzip fallback. Whatever stops it takes back
// what it wrote.
#include "platform/extract/extract.hpp"

#include <archive.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>

#include "platform/extract/extract_entries.hpp"
#include "platform/extract/extract_fallback.hpp"
#include "platform/extract/extract_fd.hpp"
#include "platform/extract/extract_output.hpp"
#include "platform/extract/extract_progress.hpp"
#include "platform/extract/extract_report.hpp"
#include "platform/extract/extract_temp.hpp"

namespace pc::extract {
namespace {

bool fallback_forced = false;

// libarchive's error number for data it cannot understand (its
// ARCHIVE_ERRNO_FILE_FORMAT, which the public header does not give).
constexpr int format_error = EILSEQ;

struct ArchiveFree {
  void operator()(archive* a) const { archive_read_free(a); }
};
using ArchivePtr = std::unique_ptr<archive, ArchiveFree>;

// Never "all" formats: mtree would read files named in it from this disk, and
// raw would take any file for an archive.
ArchivePtr open_reader(int fd, std::string& error) {
  ArchivePtr a(archive_read_new());
  if (!a) {
    error = "out of memory";
    return nullptr;
  }
  archive_read_support_filter_all(a.get());
  archive_read_support_format_zip(a.get());
  archive_read_support_format_lha(a.get());
  archive_read_support_format_rar(a.get());
  archive_read_support_format_rar5(a.get());
  archive_read_support_format_7zip(a.get());
  archive_read_support_format_tar(a.get());
  if (archive_read_open_fd(a.get(), fd, 64 * 1024) != ARCHIVE_OK) {
    error = archive_errno(a.get()) == format_error ? "not an archive" : "damaged archive";
    return nullptr;
  }
  return a;
}

void extract_into(int fd, Output& out, Report& report, const Limits& limits,
                  const Options& options) {
  std::string error;
  ArchivePtr a = open_reader(fd, error);
  if (!a) {
    report.fail(std::move(error));
    return;
  }
  Extraction extraction(a.get(), fd, out, report, limits, options, fallback_forced);
  if (extraction.read_entries()) {
    a.reset();
    extract_with_unzip(fd, extraction.deferred(), out, report);
  }
  extraction.check_directories();
}

}  // namespace

Result packet(const std::string& archive_path, const std::string& dest_dir,
              const Limits& limits, const Options& options) {
  Report report;
  Fd fd(open(archive_path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  struct stat st {};
  if (!fd || fstat(fd.get(), &st) != 0) {
    report.fail("cannot open the packet: " + std::string(std::strerror(errno)));
    return std::move(report).result();
  }
  if (!S_ISREG(st.st_mode)) {
    report.fail("not an archive");
    return std::move(report).result();
  }
  Monitor monitor(options.progress);
  std::string error;
  std::optional<Output> out = Output::open(dest_dir, limits.max_total_bytes, st, monitor, error);
  if (!out) {
    report.fail(std::move(error));
    return std::move(report).result();
  }
  sweep_temporaries(out->fd());
  try {
    extract_into(fd.get(), *out, report, limits, options);
  } catch (...) {  // from the progress callback: nothing is left either
    out->remove_written();
    throw;
  }
  if (report.failed()) out->remove_written();
  return std::move(report).result();
}

std::size_t sweep_stale(const std::string& dir) {
  const Fd fd(open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  return fd ? sweep_temporaries(fd.get()) : 0;
}

void force_fallback(bool on) { fallback_forced = on; }

}  // namespace pc::extract
