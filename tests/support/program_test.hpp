// The program in a pty in a scratch directory: the end-to-end tests'
// fixture. QUILLPAK_CFG names the directory's quillpak.cfg whether a test
// writes one or not, so that no other configuration is ever read.
#pragma once
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "support/program_files.hpp"
#include "support/pty_terminal.hpp"
#include "support/scratch_dir.hpp"
#include "support/terminal_keys.hpp"

namespace testing_pc {

class ProgramTest : public ::testing::Test {
 protected:
  const std::filesystem::path& dir() const { return scratch_.path(); }
  std::filesystem::path config() const { return dir() / "quillpak.cfg"; }

  void write_config(std::string_view packet_dir, std::string_view delete_after,
                    std::string_view editor) const {
    write_config_file(config(), packet_dir, delete_after, editor);
  }

  // The program with the arguments, in options.cwd (dir() when empty), with
  // options.env after QUILLPAK_CFG.
  std::unique_ptr<PtyTerminal> start(std::vector<std::string> args = {},
                                     PtyTerminal::Options options = {}) const;

 private:
  ScratchDir scratch_{"quillpak-e2e"};
};

}  // namespace testing_pc
