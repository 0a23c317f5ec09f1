#include "support/programs.hpp"

namespace testing_pc {

std::string quillpak_path() { return QUILLPAK_PROGRAM; }
std::string probe_path() { return QUILLPAK_PROBE; }

}  // namespace testing_pc
