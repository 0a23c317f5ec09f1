// READ MESSAGES: the packet list, its dates, the response file's name, and
// the whole road from the list through extraction and reading to disposal.
#include "reader/packets.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/pc/file.hpp"
#include "platform/pc/keyboard.hpp"
#include "support/reader_fixture.hpp"
#include "support/typing_presenter.hpp"
#include "tools/packet/packet_builder.hpp"
#include "wnlib/wnlib.hpp"

using namespace testing_pc;
namespace kb = pc::keyboard;
namespace fs = std::filesystem;

namespace {

constexpr std::uint8_t kTL = 0xC9, kBL = 0xC8;

// Sets a file's modification time to a wall-clock time of the zone in force.
void stamp(const std::string& path, int year, int month, int day, int hour, int min, int sec) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = min;
  t.tm_sec = sec;
  // The zone of these tests is three hours east of UTC, without summer time.
  const time_t when = timegm(&t) - 3 * 3600;
  const timespec times[2] = {{when, 0}, {when, 0}};
  ASSERT_EQ(utimensat(AT_FDCWD, path.c_str(), times, 0), 0) << path;
}

class PacketsTest : public ReaderTest {
 protected:
  void SetUp() override {
    ReaderTest::SetUp();
    const char* tz = std::getenv("TZ");
    if (tz) old_tz_ = tz;
    setenv("TZ", "QPK-3", 1);
    tzset();
  }
  void TearDown() override {
    if (old_tz_) setenv("TZ", old_tz_->c_str(), 1);
    else unsetenv("TZ");
    tzset();
    ReaderTest::TearDown();
  }
  // A packet holding a message file made from a description.
  static void make_packet(const std::string& path, std::string_view description) {
    ASSERT_TRUE(packet::write_zip(path, {{"tidepost.msg", messages(description)}})) << path;
  }
  std::optional<std::string> old_tz_;
};

TEST_F(PacketsTest, DateTextFromTheFilesStamp) {
  struct Case {
    int y, mo, d, h, mi, s;
    const char* text;
  } cases[] = {
      {2000, 1, 1, 14, 5, 6, "Packet Date: 01/01/00 14:05:06"},
      {1991, 12, 31, 9, 0, 0, "Packet Date: 12/31/91 09:00:00"},
      {2024, 2, 29, 0, 0, 58, "Packet Date: 02/29/24 00:00:58"},
      {1999, 10, 9, 23, 59, 2, "Packet Date: 10/09/99 23:59:02"},
  };
  for (const Case& c : cases) {
    write_file("MAIL.QZ1", "x");
    stamp("MAIL.QZ1", c.y, c.mo, c.d, c.h, c.mi, c.s);
    auto f = pc::File::open("MAIL.QZ1", pc::File::Mode::Read);
    ASSERT_TRUE(f);
    EXPECT_EQ(packet_date_text(f->fd()), c.text);
  }
}

TEST_F(PacketsTest, DateTextOfAnUnreadableStamp) {
  const std::string text = packet_date_text(-1);
  EXPECT_EQ(text.size(), 30u) << "as wide as a real date";
  EXPECT_EQ(text.substr(0, 13), "Packet Date: ");
}

// The list row of a packet on the screen from column 1 (the marker's column),
// as wide as a short name's row or up to the frame.
std::string list_row(int screen_row, int width = 47) {
  std::string t = text_at(1, screen_row, width);
  while (!t.empty() && (t.back() == ' ' || t.back() == '\0')) t.pop_back();
  return t;
}

TEST_F(PacketsTest, NoPacketMakesNoWindow) {
  fs::create_directory("pk");
  write_file("pk/notes.txt", "x");
  write_file("pk/MAIL.ZIP", "x");
  write_file("pk/.HIDDEN.QZ1", "x");
  fs::create_directory("pk/DIR.QZ1");
  const std::string before = screen_bytes();
  const int allocs = wn_allocs;
  for (const char* dir : {"pk/", "pk", "nowhere/", ""}) {
    std::string name = "unchanged";
    EXPECT_EQ(select_packet(name, dir), -1) << dir;
    EXPECT_EQ(name, "unchanged");
  }
  EXPECT_EQ(wn_allocs, allocs);
  EXPECT_EQ(script().frames(), 0) << "nothing waited for";
  EXPECT_EQ(screen_bytes(), before);
}

TEST_F(PacketsTest, OnePacketIsAListOfOneLine) {
  fs::create_directory("pk");
  write_file("pk/MAIL.QZ1", "x");
  write_file("pk/notes.txt", "x");
  stamp("pk/MAIL.QZ1", 2000, 1, 1, 14, 5, 6);
  const int allocs = wn_allocs;
  int vsrows = 0, height = 0;
  std::string first, second, frame;
  std::uint8_t top = 0, bottom = 0;
  script()
      .then([&] {
        const wn_tile* t = wn_table[wn_active]->tiles[0];
        vsrows = t->vsrows;
        height = t->height;
        first = list_row(6);
        second = list_row(7);
        top = char_at(0, 5);
        bottom = char_at(0, 16);
        frame = row_text(5) + row_text(16);
      })
      .key(kb::kEnter);
  std::string name;
  EXPECT_EQ(select_packet(name, "pk"), 2);
  EXPECT_EQ(name, "MAIL.QZ1");
  EXPECT_EQ(vsrows, 10);
  EXPECT_EQ(height, 10);
  EXPECT_EQ(first, "*MAIL.QZ1        Packet Date: 01/01/00 14:05:06");
  EXPECT_EQ(second, "");
  EXPECT_EQ(top, kTL);
  EXPECT_EQ(bottom, kBL);
  EXPECT_NE(frame.find(" Select Packet to Read/ ESC to Abort "), std::string::npos) << frame;
  EXPECT_EQ(wn_allocs, allocs) << "the list window is deleted";
}

TEST_F(PacketsTest, MoreThanTenPacketsScroll) {
  fs::create_directory("pk");
  for (int i = 12; i >= 1; --i) {
    const std::string name = "pk/P" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".QZ1";
    write_file(name, "x");
    stamp(name, 1991, 12, 31, 9, 0, 0);
  }
  struct Case {
    std::vector<std::uint16_t> keys;
    std::string top_row;  // the first list row on the screen before the last key
    int result;
    std::string name;
  } cases[] = {
      {{kb::kEnd, kb::kEnter}, " P03.QZ1", 2, "P12.QZ1"},
      {{kb::kDown, kb::kDown, kb::kEnter}, "*P03.QZ1", 2, "P03.QZ1"},
      {{kb::kPgDn, kb::kEnter}, " P03.QZ1", 2, "P11.QZ1"},
      {{kb::kDown, kb::kEsc}, "*P02.QZ1", -1, "unchanged"},
  };
  for (const Case& c : cases) {
    int vsrows = 0;
    std::string top, last_vs_row;
    for (std::size_t i = 0; i + 1 < c.keys.size(); ++i) script().key(c.keys[i]);
    script().then([&] {
      const wn_tile* t = wn_table[wn_active]->tiles[0];
      vsrows = t->vsrows;
      top = list_row(6).substr(0, 8);
      for (int col = 1; col < 9; ++col) last_vs_row += static_cast<char>(t->cells[11 * 80 + col].ch);
    });
    script().key(c.keys.back());
    std::string name = "unchanged";
    EXPECT_EQ(select_packet(name, "pk/"), c.result);
    EXPECT_EQ(name, c.name);
    EXPECT_EQ(vsrows, 12) << "one row per packet";
    EXPECT_EQ(top, c.top_row);
    EXPECT_EQ(last_vs_row, "P12.QZ1 ");
  }
}

// Names longer than 15 characters show whole while the row has room, the
// list is sorted without regard to case, and Enter picks the name shown.
TEST_F(PacketsTest, LongNamesWholeAndSortedWithoutCase) {
  fs::create_directory("pk");
  const std::string very_long = "zz-" + std::string(50, 'x') + "-tail.qz1";
  for (const std::string& n : {std::string("kelpnet-2026-12-02.qz1"), std::string("beta.qz1"),
                               std::string("kelpnet-2026-12-01.qz1"), std::string("ALPHA.QZ1"),
                               very_long}) {
    write_file("pk/" + n, "x");
    stamp("pk/" + n, 2026, 12, 1, 9, 0, 0);
  }
  const std::string date = "Packet Date: 12/01/26 09:00:00";
  std::vector<std::string> rows;
  script()
      .then([&] {
        for (int r = 6; r <= 10; ++r) rows.push_back(list_row(r, 78));
      })
      .keys({kb::kDown, kb::kDown, kb::kDown, kb::kEnter});
  std::string name;
  EXPECT_EQ(select_packet(name, "pk/"), 2);
  EXPECT_EQ(name, "kelpnet-2026-12-02.qz1");
  EXPECT_EQ(rows, (std::vector<std::string>{
                      "*ALPHA.QZ1       " + date,
                      " beta.qz1        " + date,
                      " kelpnet-2026-12-01.qz1 " + date,
                      " kelpnet-2026-12-02.qz1 " + date,
                      " zz-" + std::string(18, 'x') + "..." + std::string(13, 'x') + "-tail.qz1 " +
                          date,
                  }));
}

// A control byte in a name stays on its row, as its glyph.
TEST_F(PacketsTest, ControlBytesInANameShowAsGlyphs) {
  fs::create_directory("pk");
  write_file("pk/a\nb.qz1", "x");
  write_file("pk/c\td\re.qz1", "x");
  write_file("pk/z.qz1", "x");
  std::vector<std::string> rows;
  script()
      .then([&] {
        for (int r = 6; r <= 8; ++r) rows.push_back(text_at(1, r, 16));
      })
      .key(kb::kEnter);
  std::string name;
  EXPECT_EQ(select_packet(name, "pk/"), 2);
  EXPECT_EQ(name, "a\nb.qz1");
  EXPECT_EQ(rows, (std::vector<std::string>{"*a\nb.qz1        ", " c\td\re.qz1      ",
                                            " z.qz1          "}));
}

class ReadPacketTest : public PacketsTest {
 protected:
  void read(const char* dir, const char* delete_after, const char* editor = "") {
    Options options;
    set_text(options.packet_dir, dir);
    set_text(options.delete_after, delete_after);
    set_text(options.editor_cmd, editor);
    read_packet(options, {"quillpak.cfg"});
    EXPECT_EQ(script().steps_left(), 0u) << "keys left over";
    script().clear();
  }
};

const char kPacket[] = R"(
sub Main Board
title: Welcome
from: The Sysop
date: 12/31/91 09:00
|Hello
end
title: Second
from: The Sysop
date: 12/31/91 09:01
|Again
end
)";

TEST_F(ReadPacketTest, ReadsThePacketAndDeletesItWhenAsked) {
  struct Case {
    const char* delete_after;
    bool deleted;
  } cases[] = {{"Y", true}, {"y", true}, {"Yes\n", true}, {"N", false}, {"", false},
               {"n\n", false}};
  fs::create_directory("pk");
  for (const Case& c : cases) {
    make_packet("pk/MAIL.QZ1", kPacket);
    std::vector<std::string> shown;
    auto look = [&] { shown.push_back(header_title()); };
    script().key(kb::kEnter).then(look).key(kb::kEnter).then(look).key(kb::kEsc);
    read("pk/", c.delete_after);
    EXPECT_EQ(shown, (std::vector<std::string>{"1/2: Welcome", "2/2: Second"})) << c.delete_after;
    EXPECT_EQ(fs::exists("pk/MAIL.QZ1"), !c.deleted) << c.delete_after;
    EXPECT_TRUE(fs::exists("tidepost.msg")) << "the main loop deletes it";
    EXPECT_EQ(row_text(2), std::string(80, ' ')) << "the screen is cleared";
    fs::remove("tidepost.msg");
  }
}

TEST_F(ReadPacketTest, RepliesGoBesideThePacket) {
  write_file("ed.sh", "printf 'text' > \"$1\"\n");
  struct Case {
    const char* dir;     // the option text
    const char* packet;  // where the packet is made
    const char* rsp;     // where the reply goes
  } cases[] = {
      {"pk\\", "pk/MAIL.QZ1", "pk/MAIL.rsp"},
      {"pk/\n", "pk/KELP.QZ", "pk/KELP.rsp"},
      {"", "MAIL.QZ1", "MAIL.rsp"},
      {"\r", "HOME.qz9", "HOME.rsp"},
  };
  fs::create_directory("pk");
  for (const Case& c : cases) {
    make_packet(c.packet, kPacket);
    script().key(kb::kEnter).key(kb::kLowerA).text("Re").key(kb::kEnter).key(kb::kEsc);
    read(c.dir, "N", "sh ed.sh %1");
    const std::string rsp = read_file(c.rsp);
    ASSERT_EQ(rsp.size(), 337u + 5) << c.rsp;
    EXPECT_EQ(rsp.substr(0, 4), std::string("Re\r\0", 4));
    EXPECT_EQ(rsp.substr(337), "text\x1a");
    fs::remove(c.packet);
    fs::remove(c.rsp);
    fs::remove("tidepost.msg");
  }
}

TEST_F(ReadPacketTest, APacketNamedByAPathIsReadWithItsResponseFileBesideIt) {
  write_file("ed.sh", "printf 'text' > \"$1\"\n");
  fs::create_directories("else/where");
  const std::string absolute = (fs::current_path() / "else/ABS.QZ1").string();
  struct Case {
    std::string packet;  // as the command line names it
    std::string rsp;
  } cases[] = {
      {"else/where/MAIL.QZ1", "else/where/MAIL.rsp"},
      {"HERE.QZ1", "HERE.rsp"},
      {absolute, (fs::current_path() / "else/ABS.rsp").string()},
  };
  for (const Case& c : cases) {
    make_packet(c.packet, kPacket);
    std::vector<std::string> shown;
    script().then([&] { shown.push_back(header_title()); }).key(kb::kLowerA);
    script().text("Re").key(kb::kEnter).key(kb::kEsc);
    Options options;
    set_text(options.packet_dir, "pk/");  // the option plays no part
    set_text(options.delete_after, "N");
    set_text(options.editor_cmd, "sh ed.sh %1");
    read_packet_file(c.packet, options, {});
    EXPECT_TRUE(script().exhausted()) << c.packet;
    script().clear();
    EXPECT_EQ(shown, std::vector<std::string>{"1/2: Welcome"}) << c.packet;
    EXPECT_EQ(read_file(c.rsp).substr(337), "text\x1a") << c.packet;
    EXPECT_TRUE(fs::exists(c.packet)) << "kept when the options say N";
    fs::remove("tidepost.msg");
  }
}

TEST_F(ReadPacketTest, AFailedExtractionShowsANoticeAndKeepsThePacket) {
  struct Case {
    const char* what;
    std::function<void()> make;
    const char* reason;
  } cases[] = {
      {"not an archive", [] { write_file("pk/BAD.QZ1", "this is not an archive at all\r\n"); },
       "CANNOT EXTRACT PACKET: "},
      {"no message file",
       [] { ASSERT_TRUE(packet::write_zip("pk/BAD.QZ1", {{"readme.txt", "hello"}})); },
       "CANNOT EXTRACT PACKET: packet holds no tidepost.msg"},
  };
  fs::create_directory("pk");
  for (const Case& c : cases) {
    c.make();
    std::string notice;
    std::uint8_t box = 0;
    script().key(kb::kEnter).then([&] {
      notice = row_text(12);
      box = char_at(0, 10);
    });
    script().key(kb::kSpace);
    read("pk/", "Y");
    EXPECT_NE(notice.find(c.reason), std::string::npos) << c.what << ": " << notice;
    EXPECT_EQ(box, kTL) << c.what;
    EXPECT_TRUE(fs::exists("pk/BAD.QZ1")) << c.what << ": not deleted";
    EXPECT_FALSE(fs::exists("tidepost.msg")) << c.what;
    EXPECT_EQ(row_text(12), std::string(80, ' ')) << c.what << ": the notice is cleared";
    fs::remove("pk/BAD.QZ1");
  }
}

TEST_F(ReadPacketTest, EscInTheListComesStraightBack) {
  fs::create_directory("pk");
  make_packet("pk/MAIL.QZ1", kPacket);
  script().key(kb::kEsc);
  read("pk/", "Y");
  EXPECT_TRUE(fs::exists("pk/MAIL.QZ1"));
  EXPECT_FALSE(fs::exists("tidepost.msg"));
}

// Nothing to list: a notice names the directory and the pattern, and why
// when the directory cannot be read; no window is made.
TEST_F(ReadPacketTest, NoPacketToListShowsANotice) {
  fs::create_directory("empty");
  write_file("empty/notes.txt", "x");
  write_file("empty/.HIDDEN.QZ1", "x");
  fs::create_directory("empty/DIR.QZ1");
  write_file("afile", "x");
  fs::create_directory("locked");
  write_file("locked/MAIL.QZ1", "x");
  fs::permissions("locked", fs::perms::none);
  const bool root = geteuid() == 0;  // reads any directory
  const std::string deep = "no/" + std::string(80, 'd') + "/";
  struct Case {
    std::string dir;
    std::string notice;
  } cases[] = {
      {"empty/", "NO PACKET FOUND: empty/*.qz*"},
      {"empty\\\r", "NO PACKET FOUND: empty\\*.qz*"},
      {"", "NO PACKET FOUND: " + dir().string() + "/*.qz*"},
      {"nowhere", "NO PACKET FOUND: nowhere/*.qz* (No such file or directory)"},
      {"afile/", "NO PACKET FOUND: afile/*.qz* (Not a directory)"},
      {deep, "NO PACKET FOUND: no/" + std::string(11, 'd') + "..." + std::string(8, 'd') +
                 "/*.qz* (No such file or directory)"},
      {"locked/", root ? "" : "NO PACKET FOUND: locked/*.qz* (Permission denied)"},
  };
  for (const Case& c : cases) {
    if (c.notice.empty()) continue;
    const int allocs = wn_allocs;
    std::string shown;
    script().then([&] { shown = trimmed_text(1, 12, 78); }).key(kb::kSpace);
    read(c.dir.c_str(), "Y");
    EXPECT_EQ(shown, c.notice) << c.dir;
    EXPECT_LE(shown.size(), 76u) << c.dir;
    EXPECT_EQ(wn_allocs, allocs) << c.dir;
    EXPECT_EQ(row_text(12), std::string(80, ' ')) << c.dir << ": the notice is cleared";
  }
  fs::permissions("locked", fs::perms::owner_all);
}

// Members of a packet in the order the extraction meets them: two small
// files before the message file and a large one after it.
void make_four_member_packet(const std::string& path, const std::string& messages) {
  ASSERT_TRUE(packet::write_zip(path, {{"first.txt", "one"},
                                       {"second.txt", "two"},
                                       {"tidepost.msg", messages},
                                       {"large.dat", std::string(1 << 20, 'L')}}));
}

// Esc or Ctrl-C while the packet is extracted: what was written goes, a
// notice says so, the packet stays whatever the options say, and the keys
// typed with it are dropped.
TEST_F(ReadPacketTest, EscOrCtrlCCancelsTheExtraction) {
  fs::create_directory("pk");
  make_four_member_packet("pk/MAIL.QZ1", messages(kPacket));
  struct Case {
    const char* label;
    std::function<bool()> when;  // when the key is typed
    std::uint16_t key;
  } cases[] = {
      {"Esc, two files written", [] { return fs::exists("second.txt"); }, kb::kEsc},
      {"Ctrl-C, the message file written", [] { return fs::exists("tidepost.msg"); },
       kb::kCtrlC},
      {"Esc at once, the panel shown",
       [] { return trimmed_text(1, 10, 78) == "EXTRACTING PACKET.. PLEASE WAIT"; }, kb::kEsc},
  };
  for (const Case& c : cases) {
    const std::vector<std::string> before = tree(dir());
    TypingPresenter typing;
    std::string notice, panel;
    typing.key(kb::kEnter);  // the list's
    typing.type_when(
        [&] {
          panel = trimmed_text(1, 10, 78);
          return c.when();
        },
        kb::kDown);  // kept, then dropped with the key that cancels
    typing.type_when(c.when, c.key);
    typing.then([&] { notice = trimmed_text(1, 12, 78); }).key(kb::kSpace);
    Options options;
    set_text(options.packet_dir, "pk/");
    set_text(options.delete_after, "Y");
    read_packet(options, {"quillpak.cfg"});
    EXPECT_EQ(typing.steps_left(), 0u) << c.label;
    EXPECT_EQ(typing.untyped(), 0u) << c.label;
    EXPECT_EQ(panel, "EXTRACTING PACKET.. PLEASE WAIT") << c.label;
    EXPECT_EQ(notice, "EXTRACTION CANCELLED") << c.label;
    EXPECT_EQ(tree(dir()), before) << c.label << ": nothing of the packet is left";
    EXPECT_FALSE(pc::keyboard::has_key()) << c.label;
  }
}

// Other keys typed during the extraction wait for the reader: q quits the
// first message.
TEST_F(ReadPacketTest, KeysTypedDuringTheExtractionStay) {
  fs::create_directory("pk");
  make_four_member_packet("pk/MAIL.QZ1", messages(kPacket));
  TypingPresenter typing;
  std::string shown;
  typing.key(kb::kEnter);
  typing.type_when([] { return fs::exists("second.txt"); }, kb::kLowerQ);
  Options options;
  set_text(options.packet_dir, "pk/");
  set_text(options.delete_after, "Y");
  read_packet(options, {"quillpak.cfg"});
  EXPECT_EQ(typing.untyped(), 0u);
  EXPECT_FALSE(fs::exists("pk/MAIL.QZ1")) << "read and deleted as asked";
  EXPECT_EQ(read_file("large.dat").size(), 1u << 20);
}

// Esc or Ctrl-C while a long body is rendered: the window goes, a notice
// says so, the reading ends, and the packet stays though the options would
// delete it.
TEST_F(ReadPacketTest, EscOrCtrlCCancelsALongRendering) {
  std::string big = "\nsub Main Board\ntitle: Big\nfrom: The Sysop\ndate: 12/31/91 09:00\n";
  for (int i = 0; i < 20000; ++i) big += "|line " + std::to_string(i) + " of a long body\n";
  big += std::string("end\n") + kPacket;
  fs::create_directory("pk");
  for (const std::uint16_t key : {kb::kEsc, kb::kCtrlC}) {
    make_packet("pk/MAIL.QZ1", big);
    const int allocs = wn_allocs;
    TypingPresenter typing;
    std::string notice, title;
    typing.key(kb::kEnter);
    typing.type_when(
        [] { return trimmed_text(0, 24, 80) == "Extracting Message To Window"; }, key);
    typing.then([&] {
      notice = trimmed_text(1, 12, 78);
      title = header_title();
    });
    typing.key(kb::kSpace);
    Options options;
    set_text(options.packet_dir, "pk/");
    set_text(options.delete_after, "Y");
    read_packet(options, {"quillpak.cfg"});
    EXPECT_EQ(typing.steps_left(), 0u) << "no other message shown";
    EXPECT_EQ(typing.untyped(), 0u);
    EXPECT_EQ(notice, "MESSAGE DISPLAY CANCELLED");
    EXPECT_EQ(title, "1/3: Big");
    EXPECT_EQ(wn_allocs, allocs) << "the message window is deleted";
    EXPECT_TRUE(fs::exists("pk/MAIL.QZ1")) << "not read to the end: kept";
    fs::remove("tidepost.msg");
  }
}

}  // namespace
