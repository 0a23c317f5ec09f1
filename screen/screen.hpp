// Direct screen output: texts, double-line boxes, centred captions and
// framed panels written straight into text-mode video memory, and the
// clearing of a rectangle and the hardware cursor through the video BIOS.
// Coordinates are (column, row) from 0 on the 80 x 25 screen.
#pragma once
#include <cstdint>

void screen_puts(const char* text, int col, int row, std::uint8_t attr);
void screen_clear(int left, int top, int right, int bottom);
void screen_box(int left, int top, int right, int bottom, std::uint8_t attr);
void screen_centre(const char* text, int row, std::uint8_t attr);
void screen_panel(int left, int top, int right, int bottom, const char* top_caption,
                  const char* bottom_caption, std::uint8_t box_attr, std::uint8_t top_attr,
                  std::uint8_t bottom_attr);
void cursor_to(int col, int row);
