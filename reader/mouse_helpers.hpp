// The program's mouse operations over the library's mouse services. All of
// them do nothing, or report no mouse, while mouse_in_use is 0.
#pragma once

// The kinds of show_mouse: 1 shows the pointer, 2 hides it; any other kind
// does nothing.
enum : int { kShowPointer = 1, kHidePointer = 2 };
void show_mouse(int kind);

// 1 when the left or right button is down; returns only once every button
// is up again. 0 when no button is down.
int mouse_clicked();

// Notches of the wheel turned since the last call: negative up, positive
// down. A turn of the wheel is never a click.
int mouse_wheel();

// The main-menu item 1-4 under the pointer, or 6 for none.
constexpr int kNoMenuItem = 6;
int mouse_menu_item();

// Confines the pointer: 0 the packet list, 1 the whole screen, 2 the sub
// and title lists. Any other kind changes nothing.
enum : int { kPacketListRange = 0, kWholeScreenRange = 1, kListsRange = 2 };
void set_mouse_range(int kind);
