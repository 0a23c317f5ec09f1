#include "support/wn_fixture.hpp"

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
  wn_inactattr = 0x03;
  wn_actattr = 0x01;
  wn_tileattr = 0x0F;
  wn_defbars = 2;
  v_method = 1;
  wn_init();
}

}  // namespace testing_pc
