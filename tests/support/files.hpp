// Whole files as bytes, and the names a directory holds.
#pragma once
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace testing_pc {

void write_file(const std::filesystem::path& path, std::string_view bytes);
std::string read_file(const std::filesystem::path& path);

// The names directly in dir, hidden ones too, sorted.
std::vector<std::string> listing(const std::filesystem::path& dir);
// Every name under dir, relative, sorted, without following links.
std::vector<std::string> tree(const std::filesystem::path& dir);

}  // namespace testing_pc
