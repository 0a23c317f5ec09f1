// The fixture of the extraction's hostile cases: a fresh destination, the
// packet beside it, and the archive surgery the cases need beyond the
// archive builder (a damaged member).
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "platform/extract/extract.hpp"
#include "support/scratch_dir.hpp"

namespace hostile {

using Names = std::vector<std::string>;

class ExtractCase : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  std::filesystem::path root() const { return root_.path(); }
  std::filesystem::path dest() const { return root_ / "dest"; }
  std::filesystem::path packet() const { return root_ / "packet.qz1"; }

  // Empties the destination; forced sends every entry through unzip.
  void reset(bool forced = false);
  pc::extract::Result extract(const pc::extract::Limits& limits = {},
                              const pc::extract::Options& options = {}) const;

 private:
  testing_pc::ScratchDir root_{"qp-xcase"};
};

const char* mode_name(bool forced);

// The reader's own files protected, tidepost.msg its work file.
pc::extract::Options reader_options();

// Flips a byte of the data of the member named (a stored or deflated one)
// at offset at: its check fails.
void damage_member(std::string& zip, std::string_view name, std::size_t at);

}  // namespace hostile
