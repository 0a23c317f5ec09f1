// A fresh PC for each test: video memory, console, keyboard and mouse reset,
// the headless presenter installed, and exits turned into exceptions.
#pragma once
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/pc/headless.hpp"
#include "support/files.hpp"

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
// len characters from (col, row) without the blanks around them.
std::string trimmed_text(int col, int row, int len);
// True when all len cells from (col, row) have attribute attr.
bool attrs_are(int col, int row, int len, std::uint8_t attr);
// The displayed page as bytes (character, attribute, ...).
std::string screen_bytes();

}  // namespace testing_pc
