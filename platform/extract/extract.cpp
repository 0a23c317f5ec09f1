// Packet extraction: our own reader takes a ZIP, libarchive the rest; each
// entry is checked against the rules and written through the destination.
// Whatever stops it takes back what it wrote.
#include "platform/extract/extract.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

#include "platform/extract/extract_fd.hpp"
#include "platform/extract/extract_libarchive.hpp"
#include "platform/extract/extract_output.hpp"
#include "platform/extract/extract_progress.hpp"
#include "platform/extract/extract_report.hpp"
#include "platform/extract/extract_temp.hpp"
#include "platform/extract/extract_zip.hpp"

namespace pc::extract {
namespace {

bool fallback_forced = false;

void extract_into(int fd, Output& out, Report& report, const Limits& limits,
                  const Options& options) {
  if (extract_zip(fd, out, report, limits, options, fallback_forced)) return;
  extract_with_libarchive(fd, out, report, limits, options, fallback_forced);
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
