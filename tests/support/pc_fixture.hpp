// A fresh PC for each test: video memory, console, keyboard and mouse reset,
// the headless presenter installed, and exits turned into exceptions.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <string>

#include "platform/pc/headless.hpp"

namespace testing_pc {

class PcTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  pc::HeadlessPresenter& script() { return presenter_; }

 private:
  pc::HeadlessPresenter presenter_;
};

// Screen reading, (column, row) from 0 on the displayed page.
std::uint8_t char_at(int col, int row);
std::uint8_t attr_at(int col, int row);
// len characters from (col, row), running on into the next rows.
std::string text_at(int col, int row, int len);
// A whole row, trailing blanks kept.
std::string row_text(int row);
// True when all len cells from (col, row) have attribute attr.
bool attrs_are(int col, int row, int len, std::uint8_t attr);
// The displayed page as bytes (character, attribute, ...).
std::string screen_bytes();

// Whole files as bytes.
void write_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_file(const std::filesystem::path& path);

}  // namespace testing_pc
