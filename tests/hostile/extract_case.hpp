// The fixture of the extraction's hostile cases: a fresh destination, the
// packet beside it, and the archive surgery the cases need beyond
// hostile_archives (shrunk members, a damaged member).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "hostile/hostile_archives.hpp"
#include "platform/extract/extract.hpp"

namespace hostile {

using Names = std::vector<std::string>;

class ExtractCase : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path root() const { return root_; }
  std::filesystem::path dest() const { return root_ / "dest"; }
  std::filesystem::path packet() const { return root_ / "packet.qz1"; }

  // Empties the destination; forced sends every entry through unzip.
  void reset(bool forced = false);
  // Every name in the destination, hidden ones too, sorted.
  Names listing() const;
  pc::extract::Result extract(const pc::extract::Limits& limits = {},
                              const pc::extract::Options& options = {}) const;

 private:
  std::filesystem::path root_;
};

const char* mode_name(bool forced);

// The reader's own files protected, tidepost.msg its work file.
pc::extract::Options reader_options();

// A stored ZIP of the members, those named in shrunk made shrink-method
// (method 1, literal codes only) as old DOS packers wrote them.
std::string shrunk_zip(const std::vector<ZipMember>& members, const std::set<std::string>& shrunk);

// Flips a byte of the data of the member named (a stored or deflated one)
// at offset at: its check fails.
void damage_member(std::string& zip, std::string_view name, std::size_t at);

}  // namespace hostile
