// Text fitted to a width by giving up its middle.
#pragma once
#include <cstddef>
#include <string>
#include <string_view>

// text, or when it is longer than width its start and end around "...".
std::string fit_middle(std::string_view text, std::size_t width);
