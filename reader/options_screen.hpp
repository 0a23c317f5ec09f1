// The options as the program uses them: read from the configuration file
// at start-up, and the CONFIGURATION OPTIONS screen that rewrites it.
#pragma once
#include <string>

#include "reader/format/config_file.hpp"

// Reads the file into the options, after a notice and a one-second pause.
// Only a regular file is read (a link is followed). A file that cannot be
// opened for reading and writing leaves them untouched and prints nothing,
// unless read_only_ok: then reading is enough.
void read_config(const char* config_path, Options& options, bool read_only_ok = false);

// The CONFIGURATION OPTIONS screen; the answers are saved in config_path.
// With make_directory, the directories above the file are made first when
// missing. A save that fails shows a notice with the reason.
void options_screen(const char* config_path, Options& options, bool make_directory = false);

// The notice's text for a save in config_path that failed with errno why.
std::string save_failure_text(const std::string& config_path, int why);
