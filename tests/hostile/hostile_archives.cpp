#include "hostile/hostile_archives.hpp"

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <fstream>
#include <sstream>

extern char** environ;

namespace fs = std::filesystem;

namespace hostile {
namespace {

std::uint32_t crc32(std::string_view data) {
  std::uint32_t crc = 0xFFFFFFFFu;
  for (unsigned char c : data) {
    crc ^= c;
    for (int k = 0; k < 8; ++k) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
  }
  return ~crc;
}

void put16(std::string& s, unsigned v) {
  s += static_cast<char>(v & 0xFF);
  s += static_cast<char>((v >> 8) & 0xFF);
}
void put32(std::string& s, std::uint32_t v) {
  put16(s, v & 0xFFFF);
  put16(s, v >> 16);
}
void put64(std::string& s, std::uint64_t v) {
  put32(s, static_cast<std::uint32_t>(v));
  put32(s, static_cast<std::uint32_t>(v >> 32));
}

}  // namespace

std::string stored_zip(const std::vector<ZipMember>& members) {
  std::string out, central;
  for (const ZipMember& m : members) {
    const std::uint64_t size = m.declared_size.value_or(m.data.size());
    std::string extra;
    if (m.zip64) {
      put16(extra, 0x0001);
      put16(extra, 16);
      put64(extra, size);  // uncompressed
      put64(extra, size);  // compressed (stored: the same)
    }
    const std::uint32_t size32 = m.zip64 ? 0xFFFFFFFFu : static_cast<std::uint32_t>(size);
    const auto offset = static_cast<std::uint32_t>(out.size());
    const auto common = [&](std::string& s) {
      put16(s, m.zip64 ? 45 : 10);  // version needed
      put16(s, 0);                  // flags
      put16(s, 0);                  // method: stored
      put16(s, 0);                  // time
      put16(s, 0x21);               // date: 1980-01-01
      put32(s, crc32(m.data));
      put32(s, size32);
      put32(s, size32);
      put16(s, static_cast<unsigned>(m.name.size()));
      put16(s, static_cast<unsigned>(extra.size()));
    };
    put32(out, 0x04034b50);
    common(out);
    out += m.name + extra + m.data;
    put32(central, 0x02014b50);
    put16(central, (3u << 8) | 45);  // made by Unix
    common(central);
    put16(central, 0);  // comment length
    put16(central, 0);  // disk
    put16(central, 0);  // internal attributes
    put32(central, static_cast<std::uint32_t>(m.mode) << 16);
    put32(central, offset);
    central += m.name + extra;
  }
  const auto central_offset = static_cast<std::uint32_t>(out.size());
  out += central;
  put32(out, 0x06054b50);
  put16(out, 0);
  put16(out, 0);
  put16(out, static_cast<unsigned>(members.size()));
  put16(out, static_cast<unsigned>(members.size()));
  put32(out, static_cast<std::uint32_t>(central.size()));
  put32(out, central_offset);
  put16(out, 0);
  return out;
}

bool write_archive(const fs::path& path, Format format, const std::vector<Entry>& entries) {
  archive* a = archive_write_new();
  bool ok = (format == Format::zip ? archive_write_set_format_zip(a)
                                   : archive_write_set_format_pax_restricted(a)) == ARCHIVE_OK &&
            archive_write_open_filename(a, path.c_str()) == ARCHIVE_OK;
  for (const Entry& e : entries) {
    if (!ok) break;
    archive_entry* ae = archive_entry_new();
    archive_entry_set_pathname(ae, e.name.c_str());
    archive_entry_set_filetype(ae, e.type);
    archive_entry_set_perm(ae, 0644);
    archive_entry_set_mtime(ae, 694224000, 0);
    if (e.hard) {
      archive_entry_set_hardlink(ae, e.link.c_str());
    } else if (!e.link.empty()) {
      archive_entry_set_symlink(ae, e.link.c_str());
    }
    archive_entry_set_size(ae, static_cast<la_int64_t>(e.data.size()));
    ok = archive_write_header(a, ae) == ARCHIVE_OK;
    if (ok && !e.data.empty()) {
      ok = archive_write_data(a, e.data.data(), e.data.size()) ==
           static_cast<la_ssize_t>(e.data.size());
    }
    archive_entry_free(ae);
  }
  ok = archive_write_close(a) == ARCHIVE_OK && ok;
  archive_write_free(a);
  return ok;
}

int run_zip(const fs::path& dir, const std::vector<std::string>& args) {
  std::vector<std::string> all{"zip", "-q", "-X"};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addchdir_np(&actions, dir.c_str());
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, "zip", &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) return -1;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

void write_bytes(const fs::path& path, std::string_view bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
}

std::string read_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

std::vector<std::string> tree(const fs::path& dir) {
  std::vector<std::string> names;
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(dir, ec); !ec && it != fs::end(it);
       it.increment(ec)) {
    names.push_back(fs::relative(it->path(), dir).string());
  }
  std::sort(names.begin(), names.end());
  return names;
}

}  // namespace hostile
