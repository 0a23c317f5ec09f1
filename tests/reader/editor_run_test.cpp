// How an editor ended, from what the child reported: an exit status is
// never taken for a signal when the child was the editor itself.
#include "reader/editor_run.hpp"

#include <gtest/gtest.h>
#include <signal.h>

namespace {

struct Case {
  const char* what;
  pc::spawn::Result result;  // started, status, signal
  bool exec_form;
  EditorEnd end;
  int signal;
};

TEST(EditorOutcome, ExitStatusesSignalsAndTheShellsOwnCodes) {
  const Case cases[] = {
      {"exit 0", {true, 0, 0}, true, EditorEnd::Finished, 0},
      {"exit 1", {true, 1, 0}, true, EditorEnd::Finished, 0},
      {"exit 200", {true, 200, 0}, true, EditorEnd::Finished, 0},
      {"exit 137, exec form", {true, 137, 0}, true, EditorEnd::Finished, 0},
      {"exit 255", {true, 255, 0}, true, EditorEnd::Finished, 0},
      {"SIGKILL", {true, 128 + SIGKILL, SIGKILL}, true, EditorEnd::Killed, SIGKILL},
      {"SIGTERM", {true, 128 + SIGTERM, SIGTERM}, false, EditorEnd::Killed, SIGTERM},
      {"SIGHUP", {true, 128 + SIGHUP, SIGHUP}, true, EditorEnd::Killed, SIGHUP},
      // Without exec the shell reports a killed editor as 128 + n.
      {"shell: 128 + SIGKILL", {true, 128 + SIGKILL, 0}, false, EditorEnd::Killed, SIGKILL},
      {"shell: 128 + SIGHUP", {true, 128 + SIGHUP, 0}, false, EditorEnd::Killed, SIGHUP},
      {"shell: exit 200 (no signal 72)", {true, 200, 0}, false, EditorEnd::Finished, 0},
      {"shell: exit 255", {true, 255, 0}, false, EditorEnd::Finished, 0},
      {"shell: 128 + SIGCHLD ends nothing", {true, 128 + SIGCHLD, 0}, false, EditorEnd::Finished, 0},
      {"shell: exit 128", {true, 128, 0}, false, EditorEnd::Finished, 0},
      {"not found", {false, 127, 0}, true, EditorEnd::NotFound, 0},
      {"not executable", {true, 126, 0}, true, EditorEnd::NotRunnable, 0},
      {"no shell at all", {false, -1, 0}, true, EditorEnd::NotRunnable, 0},
  };
  for (const Case& c : cases) {
    const EditorOutcome got = editor_outcome(c.result, c.exec_form);
    EXPECT_EQ(got.end, c.end) << c.what;
    EXPECT_EQ(got.signal, c.signal) << c.what;
  }
}

}  // namespace
