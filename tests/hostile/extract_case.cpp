#include "hostile/extract_case.hpp"

#include <unistd.h>

#include <algorithm>
#include <cstdint>

namespace fs = std::filesystem;
namespace ex = pc::extract;

namespace hostile {
namespace {

std::uint32_t le(const std::string& s, std::size_t at, int bytes) {
  std::uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) {
    v = (v << 8) | static_cast<unsigned char>(s[at + static_cast<std::size_t>(i)]);
  }
  return v;
}

void set_le(std::string& s, std::size_t at, int bytes, std::uint32_t v) {
  for (int i = 0; i < bytes; ++i, v >>= 8) {
    s[at + static_cast<std::size_t>(i)] = static_cast<char>(v & 0xFF);
  }
}

// Shrinking with no dictionary use at all: each byte a 9-bit code, the
// codes packed low bit first.
std::string shrink_literally(std::string_view data) {
  std::string out((data.size() * 9 + 7) / 8, '\0');
  std::size_t bit = 0;
  for (unsigned char c : data) {
    for (int k = 0; k < 9; ++k, ++bit) {
      if ((c >> k) & 1) out[bit / 8] = static_cast<char>(out[bit / 8] | (1 << (bit % 8)));
    }
  }
  return out;
}

// Where each record with a signature begins, in order.
std::vector<std::size_t> records(const std::string& zip, std::string_view signature) {
  std::vector<std::size_t> at;
  for (std::size_t i = zip.find(signature); i != std::string::npos;
       i = zip.find(signature, i + 4)) {
    at.push_back(i);
  }
  return at;
}

}  // namespace

void ExtractCase::SetUp() {
  static int serial = 0;
  root_ = fs::temp_directory_path() /
          ("qp-xcase-" + std::to_string(getpid()) + "-" + std::to_string(serial++));
  fs::remove_all(root_);
  fs::create_directories(dest());
}

void ExtractCase::TearDown() {
  ex::force_fallback(false);
  fs::remove_all(root_);
}

void ExtractCase::reset(bool forced) {
  fs::remove_all(dest());
  fs::create_directories(dest());
  ex::force_fallback(forced);
}

Names ExtractCase::listing() const {
  Names names;
  for (const auto& e : fs::directory_iterator(dest())) names.push_back(e.path().filename());
  std::sort(names.begin(), names.end());
  return names;
}

ex::Result ExtractCase::extract(const ex::Limits& limits, const ex::Options& options) const {
  return ex::packet(packet(), dest(), limits, options);
}

const char* mode_name(bool forced) { return forced ? "through unzip" : "through libarchive"; }

ex::Options reader_options() {
  return {.protected_names = {"q.cfg", "*.rsp", "*.qz*", "message.txt", "message.???"},
          .work_file = "tidepost.msg"};
}

std::string shrunk_zip(const std::vector<ZipMember>& members, const std::set<std::string>& shrunk) {
  // The members stored with their data shrunk, so that every offset holds;
  // then method, CRC and size patched to those of the data before.
  std::vector<ZipMember> packed = members;
  for (ZipMember& m : packed) {
    if (shrunk.contains(m.name)) m.data = shrink_literally(m.data);
  }
  const std::string plain = stored_zip(members);
  std::string zip = stored_zip(packed);
  const auto local = records(zip, "PK\x03\x04"), central = records(zip, "PK\x01\x02");
  const auto plain_local = records(plain, "PK\x03\x04");
  for (std::size_t i = 0; i < members.size(); ++i) {
    if (!shrunk.contains(members[i].name)) continue;
    const std::pair<std::size_t, std::size_t> headers[] = {{local[i], 8}, {central[i], 10}};
    for (const auto& [at, fields] : headers) {  // where the method field is
      set_le(zip, at + fields, 2, 1);                                         // method
      set_le(zip, at + fields + 6, 4, le(plain, plain_local[i] + 14, 4));     // CRC
      set_le(zip, at + fields + 14, 4, static_cast<std::uint32_t>(members[i].data.size()));
    }
  }
  return zip;
}

void damage_member(std::string& zip, std::string_view name, std::size_t at) {
  for (const std::size_t local : records(zip, "PK\x03\x04")) {
    const std::size_t name_len = le(zip, local + 26, 2), extra_len = le(zip, local + 28, 2);
    if (std::string_view(zip).substr(local + 30, name_len) != name) continue;
    zip[local + 30 + name_len + extra_len + at] ^= 0x55;
    return;
  }
  ADD_FAILURE() << "no member " << name;
}

}  // namespace hostile
