// The main menu bar (four items on row 1, a description on row 3) and the
// AUTHOR INFORMATION box.
#pragma once
#include <cstdint>

constexpr int kReadMessages = 1;
constexpr int kExitItem = 2;
constexpr int kInformation = 3;
constexpr int kConfiguration = 4;

void draw_menu_bar();           // rows 0 to 3
void highlight_item(int item);  // the bar with item highlighted and described
int menu_choose();              // runs the menu until a choice; returns menu_item
void about_box();               // until a key or a click
