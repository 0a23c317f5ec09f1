// The options as the program uses them: read from the configuration file
// at start-up, and the CONFIGURATION OPTIONS screen that rewrites it.
#pragma once
#include "reader/format/config_file.hpp"

// Reads the file into the options, after a notice and a one-second pause.
// A file that cannot be opened for reading and writing leaves them
// untouched and prints nothing.
void read_config(const char* config_path, Options& options);

// The CONFIGURATION OPTIONS screen.
void options_screen(const char* config_path, Options& options);
