// Packet selection, extraction and disposal.
#include "reader/packets.hpp"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/extract/extract.hpp"
#include "platform/pc/dos.hpp"
#include "platform/pc/file.hpp"
#include "reader/format/fit_middle.hpp"
#include "reader/format/packet_names.hpp"
#include "reader/format/refusal_notice.hpp"
#include "reader/long_step.hpp"
#include "reader/message_file.hpp"
#include "reader/mouse_helpers.hpp"
#include "reader/notice.hpp"
#include "reader/pick_lists.hpp"
#include "reader/reader_state.hpp"
#include "screen/screen.hpp"
#include "wnlib/wnlib.hpp"

namespace {

const char kListName[] = " Select Packet to Read/ ESC to Abort ";
// Shown when a packet's stamp cannot be read.
const char kUnknownDate[] = "Packet Date: --/--/-- --:--:--";

int count_packets(const std::string& pattern) {
  pc::dos::FileSearch s;
  int n = 0;
  for (bool more = s.first(pattern); more; more = s.next()) ++n;
  return n;
}

// A list line into row of the list, one cell a byte (a control byte in a
// name shows as its glyph), the cursor left as " %-15s %-10s\n" leaves it,
// or after the text on the last row.
void write_list_line(int w, int row, const std::string& line, bool last) {
  int col = 1;
  for (const char c : line) vs_putc(w, 0, col++, row, 15, 0, static_cast<std::uint8_t>(c));
  vs_locatecur(w, 0, last ? col : 1, last ? row : row + 1);
}

void fill_list(int w, const std::string& dir, int n) {
  pc::dos::FileSearch s;
  int i = 0;
  for (bool more = s.first(dir + kPacketPattern); more && i < n; more = s.next()) {
    ++i;
    std::string date = kUnknownDate;
    if (auto f = pc::File::open(dir + s.name(), pc::File::Mode::Read)) {
      date = packet_date_text(f->fd());
    }
    write_list_line(w, i, packet_list_line(s.name(), date), i == n);
  }
}

void failure_notice(const std::string& reason) {
  const std::string lead = "CANNOT EXTRACT PACKET: ";
  notice(lead + fitted(reason, kNoticeColumns - lead.size()));
}

// The directory that READ MESSAGES looks in, as the notice names it.
std::string shown_directory(const std::string& dir) {
  if (!dir.empty()) return dir;
  char cwd[4096];
  return getcwd(cwd, sizeof cwd) ? std::string(cwd) + "/" : "./";
}

// When the packet directory lists nothing: a notice naming the directory
// and the pattern, and why when the directory cannot be read. False when
// there is a packet to list.
bool no_packet_notice(const std::string& dir) {
  std::string why;
  if (DIR* d = opendir(dir.empty() ? "." : pc::dos::native_path(dir).c_str())) {
    closedir(d);
    if (count_packets(dir + kPacketPattern) > 0) return false;
  } else {
    why = std::string(" (") + std::strerror(errno) + ")";
  }
  const std::string lead = "NO PACKET FOUND: ";
  const std::string place = shown_directory(dir) + kPacketPattern;
  notice(lead + fit_middle(place, kNoticeColumns - lead.size() - why.size()) + why);
  return true;
}

bool same_name(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

// The message file among the files written, under its own name from now
// on (a DOS packer writes it in capitals); why not when there is none.
std::optional<std::string> message_file_of(const pc::extract::Result& r) {
  for (const std::string& f : r.files) {
    if (!same_name(f, kMessageFile)) continue;
    if (f != kMessageFile && std::rename(f.c_str(), kMessageFile) != 0) {
      return "cannot rename " + f;
    }
    return std::nullopt;
  }
  for (const std::string& why : r.refused) {
    if (same_name(why.substr(0, std::strlen(kMessageFile) + 1), std::string(kMessageFile) + " ")) {
      return "entry refused: " + why;
    }
  }
  return std::string("packet holds no ") + kMessageFile;
}

// The configuration file's own name: the path after its last separator.
std::string base_name(std::string_view path) {
  const std::size_t sep = path.find_last_of("/\\");
  return std::string(sep == std::string_view::npos ? path : path.substr(sep + 1));
}

// The files of the program's own that a packet may not bring (a name
// beginning with a dot the extraction refuses by itself), and the message
// file as the one name it may replace.
pc::extract::Options extract_options(const std::vector<std::string>& config_paths,
                                     bool& cancelled) {
  pc::extract::Options o;
  for (const std::string& path : config_paths) {
    if (const std::string cfg = base_name(path); !cfg.empty()) o.protected_names.push_back(cfg);
  }
  for (const char* own : {"*.rsp", kPacketPattern, "message.txt", "message.???"}) {
    o.protected_names.emplace_back(own);
  }
  o.work_file = kMessageFile;
  o.progress = [&cancelled](const pc::extract::Progress&) {
    if (long_step_stopped()) cancelled = true;
    return !cancelled;
  };
  return o;
}

// The extraction, under its panel; nullopt, after the notice, when nothing
// is to be read.
std::optional<pc::extract::Result> extract(const std::string& packet_path,
                                           const std::vector<std::string>& config_paths) {
  cursor_to(1, 1);
  screen_panel(0, 5, 79, 16, "", "", 0x01, 0x04, 0x04);
  screen_centre(" EXTRACTING PACKET.. PLEASE WAIT ", 10, 0x1F);
  bool cancelled = false;
  const pc::extract::Result r = pc::extract::packet(pc::dos::native_path(packet_path), ".", {},
                                                    extract_options(config_paths, cancelled));
  screen_clear(0, 5, 79, 16);
  show_mouse(kShowPointer);
  if (cancelled) {
    notice("EXTRACTION CANCELLED");
    return std::nullopt;
  }
  if (!r.ok) {
    failure_notice(r.reason);
    return std::nullopt;
  }
  if (const std::optional<std::string> missing = message_file_of(r)) {
    failure_notice(*missing);
    return std::nullopt;
  }
  return r;
}

// What the extraction left out or could not check; the messages are read
// after it all the same.
void damage_notices(const pc::extract::Result& r) {
  if (r.work_file_damaged) {
    const std::string lead = std::string("PACKET DAMAGED: ") + kMessageFile + " ";
    notice(lead + fitted(r.work_file_damage, kNoticeColumns - lead.size()));
  }
  const std::vector<std::string> lines = skipped_lines(r.refused);
  if (!lines.empty()) notice(lines);
}

}  // namespace

std::string packet_date_text(int fd) {
  const auto st = pc::dos::file_stamp(fd);
  if (!st) return kUnknownDate;
  char text[40];
  std::snprintf(text, sizeof text, "Packet Date: %02d/%02d/%02d %02d:%02d:%02d", st->month,
                st->day, st->year % 100, st->hour, st->minute, st->second);
  return text;
}

int select_packet(std::string& name, const char* packet_dir) {
  const std::string dir = packet_directory(packet_dir);
  const int n = count_packets(dir + kPacketPattern);
  if (n == 0) return -1;

  const int w = wn_createw(std::max(n, 10), 80, 1, 6, 1, 1, 10, 80, 0, 5, nullptr, kListName);
  wn_openw(w);
  fill_list(w, dir, n);
  set_mouse_range(kPacketListRange);
  const int k = pick_list(w, n);
  wn_closew(w);
  wn_delw(w);
  if (k == -1) return -1;

  pc::dos::FileSearch s;
  bool more = s.first(dir + kPacketPattern);
  for (int i = 0; more && i < k; ++i) more = s.next();
  if (!more) return -1;  // the file went away meanwhile
  name = s.name();
  return 2;
}

void read_packet(const Options& options, const std::vector<std::string>& config_paths) {
  const std::string dir = packet_directory(options.packet_dir.data());
  if (no_packet_notice(dir)) return;
  std::string name;
  if (select_packet(name, options.packet_dir.data()) == -1) return;
  read_packet_in(packet_directory(options.packet_dir.data()), name, options, config_paths);
}

void read_packet_file(const std::string& path, const Options& options,
                      const std::vector<std::string>& config_paths) {
  const std::size_t slash = path.rfind('/');
  const std::size_t name_at = slash == std::string::npos ? 0 : slash + 1;
  read_packet_in(path.substr(0, name_at), path.substr(name_at), options, config_paths);
}

void read_packet_in(const std::string& dir, const std::string& name, const Options& options,
                    const std::vector<std::string>& config_paths) {
  show_mouse(kHidePointer);
  const std::string packet_path = dir + name;
  const std::string rsp_path = rsp_path_for(dir, name);

  const std::optional<pc::extract::Result> r = extract(packet_path, config_paths);
  if (!r) return;
  damage_notices(*r);

  auto file = pc::File::open(kMessageFile, pc::File::Mode::Read);
  if (!file) {
    failure_notice(std::string("cannot open ") + kMessageFile);
    return;
  }
  reader_state.display_cancelled = 0;
  read_message_file(*file, rsp_path.c_str(), options.editor_cmd.data());
  pc::dos::cls();
  file->close();
  if (reader_state.display_cancelled) return;  // not read to the end: kept
  const char answer = options.delete_after[0];
  if (answer == 'Y' || answer == 'y') pc::dos::remove_file(packet_path);
}
