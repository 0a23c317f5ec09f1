#include "support/pc_fixture.hpp"

#include "platform/pc/machine.hpp"
#include "platform/pc/presenter.hpp"
#include "platform/pc/process.hpp"
#include "platform/pc/video.hpp"

namespace testing_pc {

void PcTest::SetUp() {
  pc::power_on();
  pc::set_presenter(&presenter_);
  pc::set_exit_throws(true);
}

void PcTest::TearDown() {
  pc::set_presenter(nullptr);
  pc::set_exit_throws(false);
}

namespace {

const std::uint8_t* cell(int col, int row) {
  return pc::video::displayed().data() +
         (static_cast<std::size_t>(row) * pc::video::cols() + col) * 2;
}

}  // namespace

std::uint8_t char_at(int col, int row) { return cell(col, row)[0]; }
std::uint8_t attr_at(int col, int row) { return cell(col, row)[1]; }

std::string text_at(int col, int row, int len) {
  std::string s;
  const std::uint8_t* p = cell(col, row);
  const std::uint8_t* end = pc::video::displayed().data() + pc::video::displayed().size();
  for (int i = 0; i < len && p < end; ++i, p += 2) s += static_cast<char>(p[0]);
  return s;
}

std::string row_text(int row) { return text_at(0, row, pc::video::cols()); }

std::string trimmed_text(int col, int row, int len) {
  const std::string s = text_at(col, row, len);
  const std::size_t a = s.find_first_not_of(' ');
  if (a == std::string::npos) return {};
  return s.substr(a, s.find_last_not_of(' ') - a + 1);
}

bool attrs_are(int col, int row, int len, std::uint8_t attr) {
  const std::uint8_t* p = cell(col, row);
  for (int i = 0; i < len; ++i, p += 2) {
    if (p[1] != attr) return false;
  }
  return true;
}

std::string screen_bytes() {
  const auto d = pc::video::displayed();
  return std::string(reinterpret_cast<const char*>(d.data()), d.size());
}

}  // namespace testing_pc
