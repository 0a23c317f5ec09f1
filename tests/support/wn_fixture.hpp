// A fresh PC with the window library freshly loaded (settings as shipped,
// not yet initialised): tests set what they need, then call wn_init().
#pragma once
#include "support/pc_fixture.hpp"

namespace testing_pc {

class WnTest : public PcTest {
 protected:
  void SetUp() override;
  void TearDown() override;
  // The application's five settings, then wn_init.
  void init_as_reader();
};

}  // namespace testing_pc
