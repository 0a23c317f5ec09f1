// The presenter registry and the null presenter used before one is set.
#include "platform/pc/presenter.hpp"

#include <stdexcept>

namespace pc {
namespace {

// Shows nothing and has no input: a wait for input cannot end.
class NullPresenter : public Presenter {
 public:
  void present() override {}
  bool pump(int timeout_ms) override {
    if (timeout_ms != 0) throw std::logic_error("waiting for input with no presenter");
    return false;
  }
  void sleep_ms(int) override {}
  void release_terminal() override {}
  void reclaim_terminal() override {}
  void shutdown(bool) override {}
};

NullPresenter null_presenter;
Presenter* current = &null_presenter;

}  // namespace

Presenter& presenter() { return *current; }

void set_presenter(Presenter* p) { current = p ? p : &null_presenter; }

}  // namespace pc
