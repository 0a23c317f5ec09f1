// Placeholder until the terminal presenter lands.
#include "platform/terminal.hpp"

namespace pc {

std::unique_ptr<Presenter> open_terminal() { return nullptr; }

}  // namespace pc
