// The key help box and the DOS shell, both over the reader screen.
#pragma once

void show_help();
void dos_shell();
