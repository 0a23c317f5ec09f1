// The programs of the build that tests and benchmarks start, by the paths
// the build gave them.
#pragma once
#include <string>

namespace testing_pc {

std::string quillpak_path();
std::string probe_path();

}  // namespace testing_pc
