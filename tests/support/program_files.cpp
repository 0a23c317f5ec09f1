#include "support/program_files.hpp"

#include <string>

#include "support/files.hpp"
#include "tools/packet/packet_builder.hpp"

namespace testing_pc {

const char kWelcomePacket[] = R"(
sub Main Board
title: Welcome
from: The Sysop
date: 12/31/91 09:00
|Hello
end
)";

bool write_packet(const std::filesystem::path& path, std::string_view description) {
  return packet::write_zip(path.string(), {{"tidepost.msg", packet::message_file(
                                                                packet::parse_description(description))}});
}

void write_config_file(const std::filesystem::path& path, std::string_view packet_dir,
                       std::string_view delete_after, std::string_view editor) {
  std::string text;
  for (std::string_view line : {packet_dir, delete_after, editor}) {
    text += line;
    text += "\r\n";
  }
  write_file(path, text);
}

}  // namespace testing_pc
