#include "hostile/extract_case.hpp"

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

void ExtractCase::SetUp() { fs::create_directories(dest()); }

void ExtractCase::TearDown() { ex::force_fallback(false); }

void ExtractCase::reset(bool forced) {
  fs::remove_all(dest());
  fs::create_directories(dest());
  ex::force_fallback(forced);
}

ex::Result ExtractCase::extract(const ex::Limits& limits, const ex::Options& options) const {
  return ex::packet(packet(), dest(), limits, options);
}

const char* mode_name(bool forced) { return forced ? "through unzip" : "through libarchive"; }

ex::Options reader_options() {
  return {.protected_names = {"q.cfg", "*.rsp", "*.qz*", "message.txt", "message.???"},
          .work_file = "tidepost.msg"};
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
