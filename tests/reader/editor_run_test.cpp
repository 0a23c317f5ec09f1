// How an editor ended, from what the child reported: an exit status is
// never taken for a signal when the child was the editor itself.
#include "reader/editor_run.hpp"

#include <gtest/gtest.h>
#include <signal.h>

namespace {

struct Case {
  const char* what;
  pc::spawn::Result result;
  bool exec_form;
  EditorEnd end;
  int signal;
};

TEST(EditorOutcome, ExitStatusesSignalsAndTheShellsOwnCodes) {
  const Case cases[] = {
      {"exit 0", {.started = true, .status = 0, .signal = 0}, true, EditorEnd::Finished, 0},
      {"exit 1", {.started = true, .status = 1, .signal = 0}, true, EditorEnd::Finished, 0},
      {"exit 200", {.started = true, .status = 200, .signal = 0}, true, EditorEnd::Finished, 0},
      {"exit 137, exec form", {.started = true, .status = 137, .signal = 0}, true, EditorEnd::Finished, 0},
      {"exit 255", {.started = true, .status = 255, .signal = 0}, true, EditorEnd::Finished, 0},
      {"SIGKILL", {.started = true, .status = 128 + SIGKILL, .signal = SIGKILL}, true, EditorEnd::Killed, SIGKILL},
      {"SIGTERM", {.started = true, .status = 128 + SIGTERM, .signal = SIGTERM}, false, EditorEnd::Killed, SIGTERM},
      {"SIGHUP", {.started = true, .status = 128 + SIGHUP, .signal = SIGHUP}, true, EditorEnd::Killed, SIGHUP},
      // Without exec the shell reports a killed editor as 128 + n.
      {"shell: 128 + SIGKILL", {.started = true, .status = 128 + SIGKILL, .signal = 0}, false, EditorEnd::Killed, SIGKILL},
      {"shell: 128 + SIGHUP", {.started = true, .status = 128 + SIGHUP, .signal = 0}, false, EditorEnd::Killed, SIGHUP},
      {"shell: exit 200 (no signal 72)", {.started = true, .status = 200, .signal = 0}, false, EditorEnd::Finished, 0},
      {"shell: exit 255", {.started = true, .status = 255, .signal = 0}, false, EditorEnd::Finished, 0},
      {"shell: 128 + SIGCHLD ends nothing", {.started = true, .status = 128 + SIGCHLD, .signal = 0}, false, EditorEnd::Finished, 0},
      {"shell: exit 128", {.started = true, .status = 128, .signal = 0}, false, EditorEnd::Finished, 0},
      {"not found", {.started = false, .status = 127, .signal = 0}, true, EditorEnd::NotFound, 0},
      {"not executable", {.started = true, .status = 126, .signal = 0}, true, EditorEnd::NotRunnable, 0},
      {"no shell at all", {.started = false, .status = -1, .signal = 0}, true, EditorEnd::NotRunnable, 0},
  };
  for (const Case& c : cases) {
    const EditorOutcome got = editor_outcome(c.result, c.exec_form);
    EXPECT_EQ(got.end, c.end) << c.what;
    EXPECT_EQ(got.signal, c.signal) << c.what;
  }
}

}  // namespace
