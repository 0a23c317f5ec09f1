// The program: start-up, title screen, main loop, dispatcher and farewell.
#pragma once
#include <cstdint>
#include <optional>

#include "reader/format/config_file.hpp"
#include "reader/format/config_place.hpp"

// The whole run; returns the exit status. --help and --version print to
// the real standard output and return 0 before anything starts.
int quillpak_main(int argc, char** argv);

// --help or --version as the first argument: printed, and the status to
// return; nullopt otherwise.
std::optional<int> info_request(int argc, char** argv);

// Dispatcher results.
constexpr int kShowMenuAgain = 0;
constexpr int kExitToDos = 2;

// The kinds of mouse_start: 1 starts the program's use of the mouse, 2
// ends it.
enum : int { kMouseOn = 1, kMouseOff = 2 };
void mouse_start(int kind);
void show_title_screen();
void main_loop(const ConfigFiles& config, Options& options);
int dispatch_choice(const ConfigFiles& config, Options& options);
void show_farewell();
