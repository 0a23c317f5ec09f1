// Packet selection, extraction and disposal.
#include "reader/packets.hpp"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <optional>
#include <vector>

#include "platform/pc/dos.hpp"
#include "platform/extract/extract.hpp"
#include "platform/pc/file.hpp"
#include "reader/format/packet_names.hpp"
#include "reader/message_file.hpp"
#include "reader/mouse_helpers.hpp"
#include "reader/pick_lists.hpp"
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

void fill_list(int w, const std::string& dir, int n) {
  pc::dos::FileSearch s;
  int i = 0;
  for (bool more = s.first(dir + kPacketPattern); more && i < n; more = s.next()) {
    ++i;
    std::string date = kUnknownDate;
    if (auto f = pc::File::open(dir + s.name(), pc::File::Mode::Read)) {
      date = packet_date_text(f->fd());
    }
    vs_printf(w, 0, 15, 0, i < n ? " %-15.15s %-10s\n" : " %-15.15s %-10s", s.name().c_str(),
              date.c_str());
  }
}

// A reason cut to width; a long entry name is shortened in its middle so
// that the "(why)" at the end still shows.
std::string fitted(const std::string& reason, std::size_t width) {
  if (reason.size() <= width) return reason;
  const std::size_t why = reason.rfind(" (");
  const std::size_t tail = why == std::string::npos ? 0 : reason.size() - why;
  if (tail == 0 || tail + 3 + 8 > width || reason.back() != ')') return reason.substr(0, width);
  return reason.substr(0, width - tail - 3) + "..." + reason.substr(why);
}

void notice(const std::string& text) {
  const std::string shown = " " + text + " ";
  screen_panel(0, 10, 79, 14, "", "", 0x04, 0x04, 0x04);
  screen_centre(shown.c_str(), 12, 0x1F);
  cursor_to(1, 25);
  kb_getkey();
  screen_clear(0, 10, 79, 14);
}

// Room for a reason inside the box after "CANNOT EXTRACT PACKET: ".
constexpr std::size_t kReasonWidth = 78 - 2 - 23;

void failure_notice(const std::string& reason) {
  notice("CANNOT EXTRACT PACKET: " + fitted(reason, kReasonWidth));
}

// Entries the extraction refused while the rest of the packet came out.
void skipped_notice(const std::vector<std::string>& refused) {
  if (refused.empty()) return;
  const std::string lead = refused.size() == 1
                               ? "PACKET ENTRY SKIPPED: "
                               : "PACKET ENTRIES SKIPPED (" + std::to_string(refused.size()) + "): ";
  notice(lead + fitted(refused.front(), 78 - 2 - lead.size()));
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

void read_packet(const Options& options) {
  std::string name;
  if (select_packet(name, options.packet_dir.data()) == -1) return;
  show_mouse(kHidePointer);
  const std::string dir = packet_directory(options.packet_dir.data());
  const std::string packet_path = dir + name;
  const std::string rsp_path = rsp_path_for(dir, name);

  cursor_to(1, 1);
  screen_panel(0, 5, 79, 16, "", "", 0x01, 0x04, 0x04);
  screen_centre(" EXTRACTING PACKET.. PLEASE WAIT ", 10, 0x1F);
  const pc::extract::Result r = pc::extract::packet(pc::dos::native_path(packet_path), ".");
  screen_clear(0, 5, 79, 16);
  show_mouse(kShowPointer);
  if (!r.ok) {
    failure_notice(r.reason);
    return;
  }
  if (const std::optional<std::string> missing = message_file_of(r)) {
    failure_notice(*missing);
    return;
  }
  skipped_notice(r.refused);

  auto file = pc::File::open(kMessageFile, pc::File::Mode::Read);
  if (!file) {
    failure_notice(std::string("cannot open ") + kMessageFile);
    return;
  }
  read_message_file(*file, rsp_path.c_str(), options.editor_cmd.data());
  pc::dos::cls();
  file->close();
  const char answer = options.delete_after[0];
  if (answer == 'Y' || answer == 'y') pc::dos::remove_file(packet_path);
}
