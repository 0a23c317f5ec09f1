// Running the editor and reading what it left.
#include "reader/editor_run.hpp"

#include <signal.h>

#include "reader/reply_notice.hpp"
#include "reader/work_file.hpp"

namespace {

// A shell reports a child ended by signal n as status 128 + n.
constexpr int kSignalled = 128;
constexpr int kNotRunnable = 126, kNotFound = 127;

// Signals whose default action ends a program (not those that stop it, go
// on, or are ignored).
bool ends_a_program(int sig) {
  if (sig < 1 || sig > SIGRTMAX) return false;
  switch (sig) {
    case SIGCHLD: case SIGCONT: case SIGSTOP: case SIGTSTP: case SIGTTIN: case SIGTTOU:
    case SIGURG: case SIGWINCH: return false;
    default: return true;
  }
}

// The command in a notice: as much as fits after the lead.
std::string naming(const std::string& lead, const std::string& command) {
  constexpr std::size_t kRoom = 77;  // the box less the blank after it
  const std::size_t room = kRoom > lead.size() ? kRoom - lead.size() : 0;
  if (command.size() <= room) return lead + command;
  return lead + command.substr(0, room > 3 ? room - 3 : 0) + "...";
}

// The notice for an editor that did not finish; the work file is kept.
void tell_unfinished(const EditorOutcome& how, const std::string& command,
                     const std::string& undone) {
  if (how.end == EditorEnd::Killed) {
    const std::string lead = " EDITOR ENDED BY SIGNAL " + std::to_string(how.signal);
    if (work_file_exists()) {
      keep_and_tell(lead);
    } else {
      reply_notice(lead + " - " + undone + " ");
    }
    return;
  }
  const std::string line =
      naming(how.end == EditorEnd::NotFound ? " EDITOR NOT FOUND: " : " EDITOR CANNOT BE RUN: ",
             command) + " ";
  if (!work_file_exists()) {
    reply_notice(line, " " + undone + " ");
    return;
  }
  const std::string kept = keep_work_file();
  reply_notice(line, " " + undone + " - TEXT KEPT IN " + (kept.empty() ? kWorkFile : kept) + " ");
}

}  // namespace

EditorOutcome editor_outcome(const pc::spawn::Result& result, bool exec_form) {
  if (result.signal != 0) return {EditorEnd::Killed, result.signal};
  if (result.status == kNotFound) return {EditorEnd::NotFound, 0};
  if (result.status == kNotRunnable || result.status < 0) return {EditorEnd::NotRunnable, 0};
  if (!exec_form && result.status > kSignalled && ends_a_program(result.status - kSignalled)) {
    return {EditorEnd::Killed, result.status - kSignalled};
  }
  return {EditorEnd::Finished, 0};
}

void keep_and_tell(const std::string& lead) {
  const std::string kept = keep_work_file();
  reply_notice(lead + " - TEXT KEPT IN " + (kept.empty() ? kWorkFile : kept) + " ");
}

Edited run_editor_on_work_file(const std::string& command, bool utf8, const std::string& undone) {
  const pc::spawn::Result ran = pc::spawn::editor(command);
  const EditorOutcome how = editor_outcome(ran, pc::spawn::is_exec_form(command));
  if (how.end != EditorEnd::Finished) {
    tell_unfinished(how, command, undone);
    return {Edited::Kind::Kept, {}};
  }
  WorkText work = read_work_file(utf8);
  if (!work.error.empty()) {
    keep_and_tell(" " + undone + " (" + work.error.substr(0, 32) + ")");
    return {Edited::Kind::Kept, {}};
  }
  if (work.text.empty()) return {Edited::Kind::Nothing, {}};
  return {Edited::Kind::Text, std::move(work.text)};
}
