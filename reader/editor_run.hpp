// The user's editor on message.txt: how it ended, told apart honestly, and
// what it left, with the notices when that cannot be used.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/pc/spawn.hpp"

// How the editor ended. Its exit status is not looked at, but for the
// shell's own two: 127 (no such command) and 126 (found, not runnable).
enum class EditorEnd { Finished, Killed, NotFound, NotRunnable };

struct EditorOutcome {
  EditorEnd end = EditorEnd::Finished;
  int signal = 0;  // for Killed
};

// exec_form: the command ran as "exec ..." (pc::spawn::editor_form), so the
// child was the editor itself and only a real signal ends it by one. Else
// the shell ran the editor as its child and reports a killed one as
// 128 + n: a status of 129 and up whose n is a signal that ends a program
// is taken as killed (an exit status that looks the same keeps its text
// aside rather than post what may be half a reply).
EditorOutcome editor_outcome(const pc::spawn::Result& result, bool exec_form);

// What the editor left, once it ended.
struct Edited {
  enum class Kind {
    Text,     // text holds it: CP437, ending with 0x1A
    Nothing,  // the work file is missing or empty: the user gave up
    Kept,     // a notice was shown; the work file is kept as it says
  } kind = Kind::Nothing;
  std::vector<std::uint8_t> text;
};

// Runs the command (the editor on message.txt) and takes the work file's
// text. When the editor was killed or could not be run, or its text cannot
// be read, a notice says so and what was not done (undone, as "REPLY NOT
// SAVED"), and the work file, when there is one, is kept aside.
Edited run_editor_on_work_file(const std::string& command, bool utf8, const std::string& undone);

// Keeps the work file aside as message.NNN and says so: lead, then
// " - TEXT KEPT IN message.NNN". When no free name takes it, it stays as
// message.txt, and the notice says that.
void keep_and_tell(const std::string& lead);
