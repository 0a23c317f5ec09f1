// READ MESSAGES: choose a packet, extract it and read its messages.
#pragma once

void read_packet(char* packet_dir, char* editor_cmd, char* delete_after);
