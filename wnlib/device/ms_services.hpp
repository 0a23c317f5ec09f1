// Mouse services of the library: one wrapper per driver function.
#pragma once
#include <cstdint>

extern int ms_installed;  // 1 when a driver answered at wn_init
extern int ms_xpixels;    // driver coordinate space in text modes
extern int ms_ypixels;

int ms_present();
void ms_reset();
void ms_show();
void ms_hide();
void ms_getpos(int& buttons, int& x, int& y);
void ms_setpos(int x, int y);
void ms_pressinfo(int& status, int& button_count, int& x, int& y);
void ms_releaseinfo(int& status, int& button_count, int& x, int& y);
void ms_xlimits(int min, int max);
void ms_ylimits(int min, int max);
void ms_graphcursor(int& hotx, int& hoty, int& mask);
void ms_textcursor(int type, int screen_or_start, int cursor_or_end);
void ms_motion(int& horizontal, int& vertical);
// Wheel notches since the last call (negative up); 0 from a driver without a wheel.
int ms_wheel();
void ms_ratio(int horizontal, int vertical);
void ms_threshold(int speed);
void ms_tocell(int& x, int& y);
