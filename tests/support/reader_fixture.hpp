// The reader's tests: a fresh PC and library set up as the program does it,
// in a temporary current directory of their own.
#pragma once
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/pc/file.hpp"
#include "reader/format/msg_header.hpp"
#include "support/pc_fixture.hpp"
#include "support/wn_fixture.hpp"
#include "tools/packet/packet_builder.hpp"

namespace testing_pc {

// A fresh PC with the reader's state as at start, and no library.
class ReaderPcTest : public PcTest {
 protected:
  void SetUp() override;
  void TearDown() override;
};

class ReaderTest : public WnTest {
 protected:
  void SetUp() override;
  void TearDown() override;

  const std::filesystem::path& dir() const { return dir_; }
  // A message file from a packet description.
  static std::string messages(std::string_view description);

  // The first message of a packet description, as the message loop has it
  // when it shows it: tidepost.msg open just past the body.
  struct FirstMessage {
    std::optional<pc::File> file;
    msg_header header{};
    std::vector<std::uint8_t> body;
  };
  static FirstMessage first_message(std::string_view description);

 private:
  std::filesystem::path dir_;
  std::filesystem::path old_cwd_;
};

// The header box's title row, trimmed: "1/3: Title".
std::string header_title();

}  // namespace testing_pc
