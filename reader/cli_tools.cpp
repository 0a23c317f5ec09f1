// Exporting and listing a packet from the command line.
#include "reader/cli_tools.hpp"

#include <fcntl.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/extract/extract.hpp"
#include "platform/pc/dos.hpp"
#include "platform/pc/exit_cleanup.hpp"
#include "platform/pc/file.hpp"
#include "reader/format/charset.hpp"
#include "reader/format/mbox.hpp"
#include "reader/format/msg_header.hpp"
#include "reader/format/packet_names.hpp"
#include "reader/format/plain_text.hpp"
#include "reader/message_walk.hpp"
#include "reader/ordered_batches.hpp"

namespace fs = std::filesystem;

namespace {

bool same_name(std::string_view a, std::string_view b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

bool is_message_file_name(std::string_view path) {
  const std::string_view name = path.substr(path.rfind('/') + 1);
  return name.size() >= 4 && same_name(name.substr(name.size() - 4), ".msg");
}

// Errors go to err as "quillpak: PACKET: what".
struct Report {
  std::FILE* err;
  std::string packet;
  bool failed = false;

  void error(const std::string& what) {
    std::fprintf(err, "quillpak: %s: %s\n", packet.c_str(), what.c_str());
    failed = true;
  }
  void warning(const std::string& what) {
    std::fprintf(err, "quillpak: %s: %s\n", packet.c_str(), what.c_str());
  }
};

// A signal that ends the program while a packet lies extracted removes it
// first; SIGPIPE too (a reader of the output that stops early, as head
// does, ends the program as ever, without the packet left behind).
void clean_up_and_die(int sig) {
  pc::run_exit_cleanup();
  ::signal(sig, SIG_DFL);
  ::raise(sig);
}

void remove_on_signals() {
  for (int sig : {SIGINT, SIGTERM, SIGHUP, SIGPIPE}) ::signal(sig, clean_up_and_die);
}

// A private directory under TMPDIR (or /tmp) for one extraction, removed
// with what it holds when this goes; its entries are registered with the
// exit clean-up while they exist.
class TempDir {
 public:
  TempDir() {
    const char* tmp = std::getenv("TMPDIR");
    std::string tmpl = std::string(tmp && *tmp == '/' ? tmp : "/tmp") + "/quillpak-export-XXXXXX";
    if (!::mkdtemp(tmpl.data())) return;
    path_ = tmpl;
    const fs::path p(path_);
    parent_fd_ = ::open(p.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (parent_fd_ >= 0) {
      self_ = pc::CleanupPath(parent_fd_, p.filename().string(), pc::CleanupKind::directory);
    }
  }
  ~TempDir() {
    files_.clear();
    self_.drop();
    if (!path_.empty()) {
      std::error_code ec;
      fs::remove_all(path_, ec);
    }
    if (dir_fd_ >= 0) ::close(dir_fd_);
    if (parent_fd_ >= 0) ::close(parent_fd_);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;

  bool made() const { return !path_.empty(); }
  const std::string& path() const { return path_; }

  // The files an extraction wrote here, for the exit clean-up.
  void hold(const std::vector<std::string>& names) {
    if (dir_fd_ < 0) dir_fd_ = ::open(path_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd_ < 0) return;
    for (const std::string& n : names) files_.emplace_back(dir_fd_, n, pc::CleanupKind::file);
  }

 private:
  std::string path_;
  int parent_fd_ = -1, dir_fd_ = -1;
  pc::CleanupPath self_;
  std::vector<pc::CleanupPath> files_;
};

// The message file to read: the packet itself, or the one extracted from it.
struct Source {
  std::unique_ptr<TempDir> temp;
  std::string message_file;
  mail_date date{1970, 1, 1, 0, 0, 0};  // the packet's stamp
};

// The reader's refusals: names of its own files are not taken from a
// packet; the message file is its work file, kept as far as it could be
// read when it is damaged.
pc::extract::Options extract_options() {
  return {.protected_names = {"quillpak.cfg", "*.rsp", "*.qz*", "message.txt", "message.???"},
          .work_file = kMessageFile};
}

mail_date date_of(const pc::dos::Stamp& s) {
  return {s.year, s.month, s.day, s.hour, s.minute, s.second};
}

std::optional<Source> open_source(const std::string& packet, Report& report) {
  struct stat st {};
  if (::stat(packet.c_str(), &st) != 0) {
    report.error(std::strerror(errno));
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    report.error(S_ISDIR(st.st_mode) ? "is a directory" : "is not a regular file");
    return std::nullopt;
  }
  Source src;
  // The stamp of the file just looked at; a DOS name (a backslash in it)
  // is looked up the way file_stamp reads it.
  const bool dos_name = packet.find('\\') != std::string::npos;
  if (const auto stamp = dos_name ? pc::dos::file_stamp(packet) : pc::dos::file_stamp(st)) {
    src.date = date_of(*stamp);
  }
  if (is_message_file_name(packet)) {
    src.message_file = packet;
    return src;
  }
  src.temp = std::make_unique<TempDir>();
  if (!src.temp->made()) {
    report.error(std::string("cannot make a temporary directory: ") + std::strerror(errno));
    return std::nullopt;
  }
  remove_on_signals();
  const pc::extract::Result r = pc::extract::packet(packet, src.temp->path(), {}, extract_options());
  src.temp->hold(r.files);
  if (r.work_file_damaged) report.error(std::string(kMessageFile) + " " + r.work_file_damage);
  for (const std::string& why : r.refused) {
    if (why.ends_with("(damaged)")) {
      report.error("entry not read: " + why);
    } else {
      report.warning("entry skipped: " + why);
    }
  }
  if (!r.ok) {
    if (!report.failed || r.files.empty()) report.error("cannot extract: " + r.reason);
    return std::nullopt;
  }
  const auto found = std::find_if(r.files.begin(), r.files.end(),
                                  [](const std::string& f) { return same_name(f, kMessageFile); });
  if (found == r.files.end()) {
    if (!report.failed) report.error(std::string("packet holds no ") + kMessageFile);
    return std::nullopt;
  }
  src.message_file = src.temp->path() + "/" + *found;
  return src;
}

// The message file in memory: read when it is small (a map and its unmap
// cost more than the copy), else mapped, or read when it cannot be.
class MessageBytes {
 public:
  MessageBytes() = default;
  ~MessageBytes() {
    if (map_) ::munmap(map_, size_);
  }
  MessageBytes(const MessageBytes&) = delete;
  MessageBytes& operator=(const MessageBytes&) = delete;

  // Why not, when the file cannot be read.
  std::optional<std::string> load(const std::string& path) {
    auto f = pc::File::open(path, pc::File::Mode::Read);
    if (!f) return std::strerror(errno);
    const std::int64_t length = f->length();
    if (length <= 0) return std::nullopt;
    size_ = static_cast<std::size_t>(length);
    if (size_ > kReadUpTo) {
      void* m = ::mmap(nullptr, size_, PROT_READ, MAP_PRIVATE, f->fd(), 0);
      if (m != MAP_FAILED) {
        map_ = m;
        return std::nullopt;
      }
    }
    copy_ = std::make_unique_for_overwrite<std::uint8_t[]>(size_);
    const long got = f->read({copy_.get(), size_});
    if (got < 0) return std::strerror(errno);
    size_ = static_cast<std::size_t>(got);
    return std::nullopt;
  }

  std::span<const std::uint8_t> bytes() const {
    if (map_) return {static_cast<const std::uint8_t*>(map_), size_};
    return {copy_.get(), size_};
  }

 private:
  static constexpr std::size_t kReadUpTo = 64 * 1024;
  void* map_ = nullptr;
  std::size_t size_ = 0;
  std::unique_ptr<std::uint8_t[]> copy_;
};

// The message file of a source in memory; nothing, reported, when it
// cannot be read.
std::unique_ptr<MessageBytes> load_messages(const Source& src, Report& report) {
  auto file = std::make_unique<MessageBytes>();
  if (const auto why = file->load(src.message_file)) {
    report.error(std::string(kMessageFile) + ": " + *why);
    return nullptr;
  }
  return file;
}

// Where the export goes: out, or the file named, made or emptied only once
// it is known not to be what is read.
class Output {
 public:
  Output(std::FILE* out, std::string path) : out_(out), path_(std::move(path)) {}
  ~Output() {
    if (own_) std::fclose(out_);
  }
  Output(const Output&) = delete;
  Output& operator=(const Output&) = delete;

  bool open(const Source& src, const std::string& packet, Report& report) {
    if (path_.empty()) {
      std::setvbuf(out_, nullptr, _IOFBF, kBuffer);  // before anything is written to it
      return true;
    }
    const int fd = ::open(path_.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) return fail(report, std::strerror(errno));
    struct stat out_st {};
    ::fstat(fd, &out_st);
    for (const std::string& input : {packet, src.message_file}) {
      struct stat in_st {};
      if (::stat(input.c_str(), &in_st) == 0 && in_st.st_dev == out_st.st_dev &&
          in_st.st_ino == out_st.st_ino) {
        ::close(fd);
        return fail(report, "is the packet itself");
      }
    }
    if (S_ISREG(out_st.st_mode) && ::ftruncate(fd, 0) != 0) {
      const std::string why = std::strerror(errno);
      ::close(fd);
      return fail(report, why);
    }
    out_ = ::fdopen(fd, "w");
    if (!out_) {
      ::close(fd);
      return fail(report, std::strerror(errno));
    }
    own_ = true;
    std::setvbuf(out_, nullptr, _IOFBF, kBuffer);
    return true;
  }

  void write(std::string_view bytes) {
    if (!broken_ && std::fwrite(bytes.data(), 1, bytes.size(), out_) != bytes.size()) {
      broken_ = true;
      errno_ = errno;
    }
  }

  // Flushes; false with the reason reported when a write failed.
  bool finish(Report& report) {
    if (!broken_ && std::fflush(out_) != 0) {
      broken_ = true;
      errno_ = errno;
    }
    if (own_) {
      const int closed = std::fclose(out_);
      own_ = false;
      if (closed != 0 && !broken_) {
        broken_ = true;
        errno_ = errno;
      }
    }
    if (!broken_) return true;
    return fail(report, std::strerror(errno_));
  }

 private:
  bool fail(Report& report, const std::string& why) {
    std::fprintf(report.err, "quillpak: %s: %s\n", path_.empty() ? "standard output" : path_.c_str(),
                 why.c_str());
    report.failed = true;
    return false;
  }

  static constexpr std::size_t kBuffer = 1 << 20;
  std::FILE* out_;
  std::string path_;
  bool own_ = false;
  bool broken_ = false;
  int errno_ = 0;
};

// A header starts a new sub for the sub list when the remembered name does
// not begin with the whole of its name.
bool starts_listed_sub(const msg_header& h, std::string& remembered) {
  if (std::strncmp(h.sub_name, remembered.c_str(), std::strlen(h.sub_name)) == 0) return false;
  remembered = h.sub_name;
  return true;
}

struct SubCount {
  std::string name;
  long messages = 0;
};

// Messages converted in one go by a worker, and the most workers.
constexpr std::size_t kBatch = 512;
constexpr unsigned kMaxWorkers = 8;
// Bytes an exported message takes beyond those of its record, about: the
// mbox headers less the record's header.
constexpr std::size_t kHeadRoom = 384;

}  // namespace

int export_packet(const std::string& packet, ExportFormat format, const std::string& output,
                  std::FILE* out, std::FILE* err) {
  Report report{err, packet};
  const std::optional<Source> src = open_source(packet, report);
  if (!src) return 1;
  const std::unique_ptr<MessageBytes> file = load_messages(*src, report);
  if (!file) return 1;
  Output sink(out, output);
  if (!sink.open(*src, packet, report)) return 1;
  const std::span<const std::uint8_t> bytes = file->bytes();
  const bool utf8 = format == ExportFormat::mbox || locale_is_utf8();
  // Batches are converted as soon as the walk has found their messages; a
  // file of one batch at the most is walked and converted on this thread.
  const bool one_batch = bytes.size() / kHeaderBytes <= kBatch;
  const MessageWalk walk(bytes, kBatch, !one_batch);
  const auto convert = [&](std::size_t batch, std::string& text) {
    const std::size_t first = batch * kBatch;
    const std::size_t end = walk.wait_for_step(batch);
    if (end <= first) return false;
    text.reserve(walk.at(end - 1) - walk.at(first) + (end - first) * kHeadRoom);
    // A thread's texts keep their room from one batch, and export, to the next.
    thread_local MessageTexts texts;
    MboxWriter mbox(src->date);
    for (std::size_t k = first; k < end; ++k) {
      const MessageRecord msg = message_at(bytes, walk.at(k));
      const message_text& m = texts.of(msg.header, msg.body, utf8);
      if (format == ExportFormat::mbox) {
        mbox.append(text, m);
      } else {
        append_format_text(text, m);
      }
    }
    return true;
  };
  const unsigned workers =
      one_batch ? 1u : std::clamp(std::thread::hardware_concurrency(), 1u, kMaxWorkers);
  // By reference: the function holds no copy of convert (one made on the heap).
  in_order(workers, 2 * std::size_t{workers}, std::ref(convert),
           [&](std::string& text) { sink.write(text); });
  if (const auto why = walk.torn()) report.error(*why);
  sink.finish(report);
  return report.failed ? 1 : 0;
}

int list_packet(const std::string& packet, std::FILE* out, std::FILE* err) {
  Report report{err, packet};
  const std::optional<Source> src = open_source(packet, report);
  if (!src) return 1;
  const std::unique_ptr<MessageBytes> file = load_messages(*src, report);
  if (!file) return 1;
  std::vector<SubCount> subs;
  std::string remembered = " ";
  const auto torn = walk_messages(file->bytes(), [&](std::size_t at) {
    const msg_header h = message_at(file->bytes(), at).header;
    if (starts_listed_sub(h, remembered) || subs.empty()) subs.push_back({h.sub_name});
    ++subs.back().messages;
  });
  if (torn) report.error(*torn);
  const bool utf8 = locale_is_utf8();
  for (const SubCount& s : subs) {
    const std::string name = field_text(s.name);
    std::fprintf(out, "%7ld  %s\n", s.messages, (utf8 ? cp437_to_utf8(name) : name).c_str());
  }
  if (std::fflush(out) != 0) {
    std::fprintf(err, "quillpak: standard output: %s\n", std::strerror(errno));
    return 1;
  }
  return report.failed ? 1 : 0;
}
