// The children the message loop starts, run in-process instead of by fork
// and exec: the editor command `true %1` through /bin/sh, and the shell
// COMSPEC=/bin/true. A fork of a process under the sanitizers costs more
// than the rest of a run together.
#pragma once
#include <cstdint>

namespace fuzz {

// How the children end (both the editor and the shell, but for what only
// an editor does to the work file).
enum class Children : std::uint8_t {
  kAsTrue,        // as `true`: the work file stays as it is, status 0
  kEditorWrites,  // the editor appends a line to the work file, status 0
  kKilled,        // killed by SIGKILL
  kNotFound,      // the program is not there (status 127)
};

// The editor command the configuration gives, which the fake editor expects.
inline constexpr char kEditorCommand[] = "true %1";
// The shell the fake expects, set as COMSPEC by use_fake_children.
inline constexpr char kShell[] = "/bin/true";

// Sets COMSPEC and routes every child through the fakes from now on; they
// end as `how` says until the next call.
void use_fake_children(Children how);

}  // namespace fuzz
