// Python 3 for the tests that let a real parser read what the program
// wrote (Python's mailbox reading an mbox export).
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing_pc {

// True when python3 runs and can import the module.
bool python_has(std::string_view module);

// Writes script to the file script_path and runs python3 on it with the
// arguments (UTF-8 output); what it printed, standard error included.
std::string run_python(const std::filesystem::path& script_path, std::string_view script,
                       const std::vector<std::string>& args);

}  // namespace testing_pc
