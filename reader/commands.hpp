// What the reader screen tells the message loop, and the size of the text
// buffers that the loop, the reader screen, the lists and replies share.
#pragma once

// Command codes from the reader to the loop.
enum : int {
  CMD_QUIT = -1,
  CMD_SKIP_SUB = 1,
  CMD_NEXT = 2,
  CMD_REPLY = 3,
  CMD_VIEW_ANSI = 4,
  CMD_SUB_LIST = 5,
  CMD_TITLE_LIST = 6,
  CMD_BACK = 7,
  CMD_REPLY_QUOTE = 8,
};

// Codes of the keys added to the reader beyond those: a notch of the wheel
// either way, search (/, n and N) and save (S).
enum : int {
  CMD_WHEEL_UP = 20,
  CMD_WHEEL_DOWN = 21,
  CMD_SEARCH = 22,
  CMD_SEARCH_NEXT = 23,
  CMD_SEARCH_BACK = 24,
  CMD_SAVE = 25,
};

// A sub name, a name line or a reply title: 79 bytes and a NUL.
constexpr int kTextBuffer = 80;
