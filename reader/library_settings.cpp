// The program's five library settings, in the order it stores them.
#include "reader/library_settings.hpp"

#include "wnlib/wnlib.hpp"

void store_library_settings() {
  wn_inactattr = 0x03;
  wn_actattr = 0x01;
  wn_tileattr = 0x0F;
  wn_defbars = 2;
  v_method = 1;
}
