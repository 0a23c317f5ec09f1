// Placeholder until packet selection lands: READ MESSAGES comes straight
// back to the menu.
#include "reader/packets.hpp"

void read_packet(char*, char*, char*) {}
