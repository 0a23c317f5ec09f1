// The window library's settings that the program stores before wn_init.
#pragma once

// Window attributes (inactive cyan, active blue, tiles bright white), two
// scroll bars by default, and the update by video memory.
void store_library_settings();
