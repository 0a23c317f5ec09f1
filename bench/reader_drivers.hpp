// How each reader of the side-by-side benchmark is driven: the keys of
// each step and what its screen shows once the frame is complete. Ours
// starts on its title screen and reads packets from the workspace's
// directory; the peer runs with a private HOME (its configuration and its
// packet directory inside), its letter list in message order and showing
// all letters, so that both walk the messages in the same order.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "support/vt_screen.hpp"

namespace bench {

// One key (or key sequence) and the test that its frame is there; no test
// means "the first output, then quiet".
struct Move {
  std::string keys;
  std::function<bool(const testing_pc::VtScreen&)> done;
};
using Moves = std::vector<Move>;

struct Driver {
  std::string name;
  std::vector<std::string> argv;  // the program and its arguments
  std::vector<std::string> env;
  Moves to_packet_list;           // from the start
  Moves open;                     // the packet list's Enter to the packet's first screen
  Moves to_long_message;          // from there to the first message of the first sub
  std::string down;
  std::function<Moves(int number, int per_sub)> next;  // Enter to message `number` of the first sub
  Moves title_list, title_back;   // the list of the sub's messages, and back
  Moves sub_list, sub_back;       // the list of subs, and back to the message
  Moves fresh_title_list;         // from the list of subs to a title list built anew (the peer only;
                                  // sub_back goes on from there)
  Moves last_sub, first_sub;      // to the last sub's first message; back to the first sub
  Moves quit;
};

// Ours: quillpak with the configuration at cfg.
Driver our_driver(const std::string& program, const std::string& cfg, int subs);
// The peer: its program (mm) with HOME at home.
Driver peer_driver(const std::string& program, const std::string& home, int subs);

}  // namespace bench
