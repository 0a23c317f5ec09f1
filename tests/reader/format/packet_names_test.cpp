// Packet naming: the packet directory as used, and the response file's path.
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

}  // namespace

