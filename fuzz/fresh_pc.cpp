#include "fuzz/fresh_pc.hpp"

#include "fuzz/scratch_dir.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/presenter.hpp"
#include "platform/pc/process.hpp"
#include "reader/library_settings.hpp"
#include "reader/reader_state.hpp"
#include "wnlib/wnlib.hpp"

namespace fuzz {

namespace {

// The last run's end switched the PC off (a colour power-on) and nothing ran
// on it since: a colour run need not do it again.
bool off_since_last_run = false;

}  // namespace

FreshPc::FreshPc(bool mono, ScratchStart scratch) {
  if (scratch == ScratchStart::emptied) empty_scratch_dir();
  presenter_.emplace();
  if (mono || !off_since_last_run) pc::power_on(mono);
  off_since_last_run = false;
  pc::set_presenter(&*presenter_);
  pc::set_exit_throws(true);
}

// Power-on state holds no more than a fresh PC needs, and the presenter goes.
FreshPc::~FreshPc() {
  pc::set_presenter(nullptr);
  pc::power_on(false);
  off_since_last_run = true;
}

FreshReader::FreshReader(std::uint8_t method, bool mono) : FreshPc(mono) {
  wn_reset_state();
  wn_errmsgs = 0;
  store_library_settings();
  v_method = method;
  wn_init();
  reader_reset_state();
}

// The windows, the save-under copy and the reader's buffers are freed.
FreshReader::~FreshReader() {
  wn_reset_state();
  reader_reset_state();
}

}  // namespace fuzz
