#include "fuzz/fresh_pc.hpp"

#include <optional>

#include "fuzz/scratch_dir.hpp"
#include "platform/pc/machine.hpp"
#include "platform/pc/presenter.hpp"
#include "platform/pc/process.hpp"
#include "reader/library_settings.hpp"
#include "reader/reader_state.hpp"
#include "wnlib/wnlib.hpp"

namespace fuzz {

pc::HeadlessPresenter& fresh_pc(bool mono) {
  static std::optional<pc::HeadlessPresenter> presenter;
  empty_scratch_dir();
  presenter.emplace();
  pc::power_on(mono);
  pc::set_presenter(&*presenter);
  pc::set_exit_throws(true);
  return *presenter;
}

pc::HeadlessPresenter& fresh_reader(std::uint8_t method, bool mono) {
  pc::HeadlessPresenter& presenter = fresh_pc(mono);
  wn_reset_state();
  wn_errmsgs = 0;
  store_library_settings();
  v_method = method;
  wn_init();
  reader_reset_state();
  return presenter;
}

}  // namespace fuzz
