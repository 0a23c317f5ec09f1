// The files the program reads, made for a test: a packet from a packet
// description (see tools/packet) and the configuration file.
#pragma once
#include <filesystem>
#include <string_view>

namespace testing_pc {

// A packet description of one message, "Welcome" in the sub "Main Board".
extern const char kWelcomePacket[];

// A packet (a ZIP holding tidepost.msg) of the description; false when it
// could not be written.
bool write_packet(const std::filesystem::path& path, std::string_view description);

// The configuration file: its three lines, each ending CR LF.
void write_config_file(const std::filesystem::path& path, std::string_view packet_dir,
                       std::string_view delete_after, std::string_view editor);

}  // namespace testing_pc
