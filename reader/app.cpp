// The program's spine.
#include "reader/app.hpp"

std::int16_t plain_mode = 0;
std::int16_t mouse_in_use = 0;
