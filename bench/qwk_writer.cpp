// QWK packets from the packet builder's messages.
#include "bench/qwk_writer.hpp"

#include <bit>
#include <cstring>
#include <map>

namespace qwk {
namespace {

constexpr std::size_t kBlock = 128;
constexpr char kLineEnd = '\xE3';

// text left-aligned in a field of `width` bytes, padded with spaces.
void put_field(std::string& block, std::size_t at, std::size_t width, const std::string& text) {
  block.replace(at, width, text.substr(0, width) + std::string(width - std::min(width, text.size()), ' '));
}

void put_u16(std::string& block, std::size_t at, std::uint16_t v) {
  block[at] = static_cast<char>(v & 0xFF);
  block[at + 1] = static_cast<char>(v >> 8);
}

// "12/31/91 09:00" (the builder's date) as "12-31-91" and "09:00".
std::pair<std::string, std::string> date_and_time(const std::string& date) {
  std::string d = date.substr(0, 8), t = date.size() >= 14 ? date.substr(9, 5) : "00:00";
  for (char& c : d) c = c == '/' ? '-' : c;
  return {d, t};
}

std::string header(const packet::Message& m, std::uint32_t number, std::uint16_t conference,
                   std::uint16_t logical, std::size_t blocks) {
  std::string h(kBlock, ' ');
  const auto [date, time] = date_and_time(m.date);
  h[0] = ' ';  // public, unread
  put_field(h, 1, 7, std::to_string(number));
  put_field(h, 8, 8, date);
  put_field(h, 16, 5, time);
  put_field(h, 21, 25, "ALL");
  put_field(h, 46, 25, m.from);
  put_field(h, 71, 25, m.title);
  put_field(h, 108, 8, "0");
  put_field(h, 116, 6, std::to_string(blocks));
  h[122] = '\xE1';  // active
  put_u16(h, 123, conference);
  put_u16(h, 125, logical);
  return h;
}

std::string text_of(const packet::Message& m) {
  std::string t;
  for (const std::string& line : m.lines) {
    t += line;
    t += kLineEnd;
  }
  t.resize((t.size() + kBlock - 1) / kBlock * kBlock, ' ');
  return t;
}

std::string control(const Board& b, const std::vector<std::string>& subs, std::size_t total) {
  std::string c;
  const auto line = [&c](const std::string& s) { c += s + "\r\n"; };
  line(b.name);
  line("Harbour Town, HT");
  line("000-000-0000");
  line(b.sysop + ",Sysop");
  line("00000," + b.id);
  line("12-31-1991,09:00:00");
  line(b.user);
  line("");
  line("0");
  line(std::to_string(total));
  line(std::to_string(subs.size()));  // conferences 0..N: 0 stays empty
  line("0");
  line("Main Board");
  for (std::size_t i = 0; i < subs.size(); ++i) {
    line(std::to_string(i + 1));
    line(subs[i]);
  }
  line("");
  line("");
  line("");
  return c;
}

std::string ndx_record(std::uint32_t block, std::uint16_t conference) {
  const std::uint32_t v = msbin(block);
  std::string r(5, '\0');
  for (int i = 0; i < 4; ++i) r[i] = static_cast<char>((v >> (8 * i)) & 0xFF);
  r[4] = static_cast<char>(conference & 0xFF);
  return r;
}

}  // namespace

std::uint32_t msbin(std::uint32_t value) {
  if (value == 0) return 0;
  const auto ieee = std::bit_cast<std::uint32_t>(static_cast<float>(value));
  const std::uint32_t exponent = ((ieee >> 23) & 0xFF) + 2;  // bias 127 with 1.m to 129 with 0.1m
  const std::uint32_t sign = ieee >> 31;
  return exponent << 24 | sign << 23 | (ieee & 0x7FFFFF);
}

std::vector<std::pair<std::string, std::string>> members(const std::vector<packet::Message>& messages,
                                                         const Board& board) {
  std::vector<std::string> subs;
  std::map<std::string, std::uint16_t> number_of;
  std::map<std::uint16_t, std::string> ndx;
  std::string dat(kBlock, ' ');
  put_field(dat, 0, kBlock, "Produced by the Quillpak benchmark (not a real door)");
  std::map<std::uint16_t, std::uint32_t> running;  // message numbers per conference
  std::uint16_t logical = 0;  // counts in 16 bits, as the field does
  for (const packet::Message& m : messages) {
    auto [it, added] = number_of.try_emplace(m.sub, static_cast<std::uint16_t>(subs.size() + 1));
    if (added) subs.push_back(m.sub);
    const std::string text = text_of(m);
    const auto block = static_cast<std::uint32_t>(dat.size() / kBlock + 1);  // 1-based
    const std::uint32_t number = m.number.value_or(++running[it->second]);
    dat += header(m, number, it->second, ++logical, 1 + text.size() / kBlock);
    dat += text;
    ndx[it->second] += ndx_record(block, it->second);
  }
  std::vector<std::pair<std::string, std::string>> out = {
      {"CONTROL.DAT", control(board, subs, messages.size())}, {"MESSAGES.DAT", std::move(dat)}};
  for (auto& [conference, records] : ndx) {
    std::string name = std::to_string(conference);
    name = std::string(3 - std::min<std::size_t>(3, name.size()), '0') + name + ".NDX";
    out.emplace_back(std::move(name), std::move(records));
  }
  return out;
}

}  // namespace qwk
