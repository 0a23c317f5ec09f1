// The program: start-up, title screen, main loop, dispatcher and farewell.
#pragma once
#include <cstdint>
#include <optional>
#include <string>

#include "reader/command_line.hpp"
#include "reader/format/config_file.hpp"
#include "reader/format/config_place.hpp"

// The whole run; returns the exit status. What the command line asks that
// needs no screen (info_request) is done before anything starts.
int quillpak_main(int argc, char** argv);

// Dispatcher results.
constexpr int kShowMenuAgain = 0;
constexpr int kExitToDos = 2;

// The kinds of mouse_start: 1 starts the program's use of the mouse, 2
// ends it.
enum : int { kMouseOn = 1, kMouseOff = 2 };
void mouse_start(int kind);
void show_title_screen();
// first_packet, when not empty, is read after the title screen.
void main_loop(const ConfigFiles& config, Options& options, const std::string& first_packet = {});
int dispatch_choice(const ConfigFiles& config, Options& options);
void show_farewell();
