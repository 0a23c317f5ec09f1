// The whole text screen saved before an overlay and written back after it.
#pragma once
#include <array>
#include <cstdint>

constexpr int kScreenSaveBytes = 80 * 25 * 2;

extern std::array<std::uint8_t, kScreenSaveBytes> screen_save;

void save_screen();
void restore_screen();
