// mkpacket: builds a packet (a ZIP holding tidepost.msg) from a description,
// or a generated one for load tests.
//
//   mkpacket DESCRIPTION OUT.QZ1        packet from a description
//   mkpacket --msg DESCRIPTION OUT.msg  only the message file
//   mkpacket --generate SUBS PER_SUB OUT.QZ1
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include "tools/packet/packet_builder.hpp"

namespace {

int usage() {
  std::cerr << "usage: mkpacket [--msg] DESCRIPTION OUT\n"
               "       mkpacket --generate SUBS PER_SUB OUT\n";
  return 2;
}

std::string slurp(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

bool write_file(const std::string& path, const std::string& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(out);
}

}  // namespace

int main(int argc, char** argv) {
  try {
    std::string first = argc > 1 ? argv[1] : "";
    std::vector<packet::Message> messages;
    std::string out;
    bool only_msg = false;
    if (first == "--generate" && argc == 5) {
      messages = packet::generated(std::atoi(argv[2]), std::atoi(argv[3]));
      out = argv[4];
    } else if (first == "--msg" && argc == 4) {
      messages = packet::parse_description(slurp(argv[2]));
      out = argv[3];
      only_msg = true;
    } else if (argc == 3 && first[0] != '-') {
      messages = packet::parse_description(slurp(argv[1]));
      out = argv[2];
    } else {
      return usage();
    }
    const std::string file = packet::message_file(messages);
    const bool ok = only_msg ? write_file(out, file)
                             : packet::write_zip(out, {{"tidepost.msg", file}});
    if (!ok) {
      std::cerr << "mkpacket: cannot write " << out << "\n";
      return 1;
    }
    return 0;
  } catch (const std::exception& e) {
    std::cerr << "mkpacket: " << e.what() << "\n";
    return 1;
  }
}
