// The whole text screen saved before an overlay and written back after it.
#pragma once

// Into reader_state.screen_save and back.
void save_screen();
void restore_screen();
