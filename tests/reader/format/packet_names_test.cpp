// Packet naming: the packet directory as used, the response file's path,
// and a packet's line in the list.
#include "reader/format/packet_names.hpp"

#include <gtest/gtest.h>

namespace {

TEST(PacketDirectory, LineEndDroppedAndSeparatorAdded) {
  struct Case {
    const char* option;
    const char* dir;
  } cases[] = {
      {"", ""},          {"\r", ""},          {"\n", ""},          {"pk/", "pk/"},
      {"pk", "pk/"},     {"pk/\n", "pk/"},    {"pk/\r", "pk/"},    {"pk\n", "pk/"},
      {"C:\\PACKETS\\", "C:\\PACKETS\\"},     {"C:\\PACKETS\\\r", "C:\\PACKETS\\"},
      {"/var/mail/packets", "/var/mail/packets/"},
  };
  for (const Case& c : cases) EXPECT_EQ(packet_directory(c.option), c.dir) << c.option;
}

TEST(RspPath, PacketNameWithTheResponseExtension) {
  struct Case {
    const char* option;
    const char* packet;
    const char* rsp;
  } cases[] = {
      {"C:\\PACKETS\\", "MAIL.QZ1", "C:\\PACKETS\\MAIL.rsp"},
      {"pk/", "MAIL.QZ1", "pk/MAIL.rsp"},
      {"pk", "MAIL.QZ1", "pk/MAIL.rsp"},
      {"pk/\n", "MAIL.QZ", "pk/MAIL.rsp"},
      {"", "MAIL.QZ1", "MAIL.rsp"},
      {"\r", "KELP.qza", "KELP.rsp"},
      {"", "A.B.QZ1", "A.B.rsp"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(rsp_path_for(packet_directory(c.option), c.packet), c.rsp) << c.option << c.packet;
  }
}

// " %-15s %-10s": a name pads to 15 columns and is never cut while the row
// has room; only a name that would push the date past the row's 78 columns
// is shortened, in its middle, the date kept whole.
TEST(PacketListLine, LongNamesWholeWhileTheRowHasRoom) {
  const std::string date = "Packet Date: 12/01/26 09:00:00";
  const std::string n46(46, 'n');
  const std::string n48 = std::string(40, 'a') + "-end.qz1";  // 48 characters
  struct Case {
    std::string name;
    std::string line;
  } cases[] = {
      {"MAIL.QZ1", " MAIL.QZ1        " + date},
      {"ABCDEFGHIJK.QZ1", " ABCDEFGHIJK.QZ1 " + date},
      {"kelpnet-2026-12-01.qz1", " kelpnet-2026-12-01.qz1 " + date},
      {n46, " " + n46 + " " + date},
      {n48, " " + std::string(21, 'a') + "..." + std::string(14, 'a') + "-end.qz1 " + date},
      {"two\nlines.qz1", " two\nlines.qz1   " + date},
      {"tab\tand\rcr.qz1", " tab\tand\rcr.qz1  " + date},
  };
  for (const Case& c : cases) {
    const std::string line = packet_list_line(c.name, date);
    EXPECT_EQ(line, c.line) << c.name;
    EXPECT_LE(line.size(), kListRowColumns) << c.name;
    EXPECT_EQ(line.substr(line.size() - date.size()), date) << c.name;
  }
  EXPECT_EQ(packet_list_line(n46, date).size(), kListRowColumns) << "fills the row exactly";
  EXPECT_EQ(packet_list_line("A.QZ1", "short"), " A.QZ1           short     ") << "%-10s";
}

}  // namespace

