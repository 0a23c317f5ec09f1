// The command-line tools, without a screen: a packet's messages exported as
// an mbox mailbox or as plain text, and its subs listed with their message
// counts.
//
// PACKET is an archive, extracted as the reader extracts it but into a
// private temporary directory of its own (removed afterwards, also when a
// signal ends the program), or a bare message file (a name ending in
// ".msg"). What can be read is written; what cannot is named on err, and
// the status is then 1.
#pragma once
#include <cstdio>
#include <string>

enum class ExportFormat { mbox, text };

// The messages of packet to out, or to the file output when it is not
// empty (made or emptied; never the packet itself). Text is UTF-8 when
// the locale is; mbox always is. Returns the exit status, 0 or 1.
int export_packet(const std::string& packet, ExportFormat format, const std::string& output,
                  std::FILE* out, std::FILE* err);

// One line per sub, as the sub list shows them: the number of its messages
// right-aligned in seven columns, two blanks, its name. Returns 0 or 1.
int list_packet(const std::string& packet, std::FILE* out, std::FILE* err);
