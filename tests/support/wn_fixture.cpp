#include "support/wn_fixture.hpp"

#include "reader/library_settings.hpp"
#include "wnlib/wnlib.hpp"

namespace testing_pc {

void WnTest::SetUp() {
  PcTest::SetUp();
  wn_reset_state();
}

void WnTest::TearDown() {
  wn_reset_state();
  PcTest::TearDown();
}

void WnTest::init_as_reader() {
  store_library_settings();
  wn_init();
}

}  // namespace testing_pc
