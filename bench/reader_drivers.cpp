// The keys and screens of both readers.
#include "bench/reader_drivers.hpp"

#include "bench/pty_session.hpp"

namespace bench {
namespace {

using Screen = testing_pc::VtScreen;

Move until(std::string keys, std::string text) {
  return {std::move(keys), [text](const Screen& s) { return s.contains(text); }};
}

Move until_both(std::string keys, std::string a, std::string b) {
  return {std::move(keys), [a, b](const Screen& s) { return s.contains(a) && s.contains(b); }};
}

Move until_without(std::string keys, std::string text, std::string gone) {
  return {std::move(keys), [text, gone](const Screen& s) { return s.contains(text) && !s.contains(gone); }};
}

Move any_frame(std::string keys) { return {std::move(keys), nullptr}; }

std::string area(int n) { return "Area " + std::string(n < 10 ? "0" : "") + std::to_string(n); }

}  // namespace

Driver our_driver(const std::string& program, const std::string& cfg, int subs) {
  Driver d;
  d.name = "ours";
  d.argv = {program};
  d.env = {"QUILLPAK_CFG=" + cfg};
  const std::string list(shows::kList), reader(shows::kReader);
  d.to_packet_list = {until("", std::string(shows::kTitle)), until(" ", std::string(shows::kMenu)),
                      until(std::string(key::kEnter), std::string(shows::kPacketList))};
  d.open = {until(std::string(key::kEnter), reader)};
  d.down = std::string(key::kDown);
  d.next = [](int number, int per_sub) {
    return Moves{until(std::string(key::kEnter), " " + std::to_string(number) + "/" + std::to_string(per_sub) + ":")};
  };
  d.title_list = {until_both(std::string(key::kF2), list, "Msg 1 in area 1")};
  d.title_back = {until_without("q", reader, list)};
  d.sub_list = {until_both(std::string(key::kF1), list, area(1))};
  d.sub_back = {until_without("q", reader, list)};
  d.last_sub = {until_both(std::string(key::kF1), list, area(1)), any_frame(std::string(key::kEnd)),
                until_without(std::string(key::kEnter), "Sub Name: " + area(subs), list)};
  d.first_sub = {until_both(std::string(key::kF1), list, area(1)),  // the marker starts on the first sub
                 until_without(std::string(key::kEnter), "Sub Name: " + area(1), list)};
  d.quit = {until("q", std::string(shows::kMenu)), any_frame(std::string(key::kRight) + "\r")};
  return d;
}

Driver peer_driver(const std::string& program, const std::string& home, int subs) {
  Driver d;
  d.name = "peer";
  d.argv = {program};
  d.env = {"HOME=" + home, "MMAIL", "LANG=C.UTF-8"};
  // Its screens: the packet list, the area list, the letter list and the
  // letter window, told apart by their column heads and status lines.
  const std::string packets = "Packet                  Size", areas = "Area#  Description",
                    letters = "Msg#  From", letter = "Msg#: ";
  d.to_packet_list = {until("", packets)};
  d.open = {until(std::string(key::kEnter), areas)};
  d.to_long_message = {until(std::string(key::kEnter), letters), until(std::string(key::kEnter), "Msg#: 1 (")};
  d.down = std::string(key::kDown);
  d.next = [](int number, int) {
    return Moves{until(std::string(key::kEnter), "Msg#: " + std::to_string(number) + " (")};
  };
  d.title_list = {until("q", letters)};
  d.title_back = {until(std::string(key::kEnter), letter)};
  d.sub_list = {until("q", letters), until("q", areas)};
  d.fresh_title_list = {until(std::string(key::kEnter), letters)};
  d.sub_back = {until(std::string(key::kEnter), letter)};
  d.last_sub = {until("q", letters), until("q", areas), any_frame(std::string(key::kEnd)),
                until_both(std::string(key::kEnter), letters, area(subs)),
                until_both(std::string(key::kEnter), letter, area(subs))};
  // Home goes to the area of the letters written (REPLY), the first sub is below it.
  d.first_sub = {until("q", letters), until("q", areas), any_frame(std::string(key::kHome)),
                 any_frame(std::string(key::kDown)),
                 until_both(std::string(key::kEnter), letters, area(1)),
                 until_both(std::string(key::kEnter), letter, area(1))};
  d.quit = {any_frame("\x18")};  // Ctrl-X: out at once
  return d;
}

}  // namespace bench
