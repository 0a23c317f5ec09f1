// Equivalent packets for the side-by-side benchmark.
#include "bench/peer_packets.hpp"

#include <iterator>
#include <string>

#include "bench/qwk_writer.hpp"

namespace bench {
namespace {

// Lines of words from a small vocabulary, different from message to message.
class Prose {
 public:
  explicit Prose(unsigned seed) : x_(seed * 2246822519u + 7) {}
  std::string line() {
    static constexpr const char* kWords[] = {
        "harbour", "tide", "packet", "reply", "modem", "night", "caller", "board", "sysop", "of",
        "the", "and", "a", "to", "in", "weekend", "meeting", "kelp", "upload", "download", "door",
        "thanks", "everyone", "line", "noise", "menu", "screen", "reader", "message", "answer"};
    std::string s;
    const std::size_t width = 58 + next() % 18;
    while (s.size() < width) {
      if (!s.empty()) s += ' ';
      s += kWords[next() % std::size(kWords)];
    }
    return s.substr(0, 76);
  }

 private:
  unsigned next() { return (x_ = x_ * 1103515245u + 12345u) >> 16; }
  unsigned x_;
};

}  // namespace

std::vector<packet::Message> peer_messages(int total, int subs) {
  std::vector<packet::Message> out;
  const int per_sub = total / subs;
  out.reserve(static_cast<std::size_t>(per_sub) * subs);
  for (int s = 1; s <= subs; ++s) {
    for (int n = 1; n <= per_sub; ++n) {
      packet::Message m;
      m.sub = "Area " + std::string(s < 10 ? "0" : "") + std::to_string(s);
      m.title = "Msg " + std::to_string(n) + " in area " + std::to_string(s);
      m.from = "Caller " + std::to_string((s * 31 + n) % 997);
      m.date = "12/31/91 09:00";
      Prose prose(static_cast<unsigned>(s * 100003 + n));
      const int lines = (s == 1 && n == 1) ? kLongLines : 7;
      for (int l = 0; l < lines; ++l) m.lines.push_back(prose.line());
      out.push_back(std::move(m));
    }
  }
  return out;
}

bool write_our_packet(const std::filesystem::path& path, const std::vector<packet::Message>& messages) {
  return packet::write_zip(path.string(), {{"tidepost.msg", packet::message_file(messages)}});
}

bool write_qwk_packet(const std::filesystem::path& path, const std::vector<packet::Message>& messages) {
  return packet::write_zip(path.string(), qwk::members(messages));
}

}  // namespace bench
