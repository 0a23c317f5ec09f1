// Child programs: the editor's command in the form that lets a signal that
// ends the editor be told from an exit status, and what a run reports.
#include "platform/pc/spawn.hpp"

#include <gtest/gtest.h>
#include <signal.h>

#include <string>

#include "support/pc_fixture.hpp"

namespace {

struct Form {
  const char* command;
  const char* form;  // as it is run
  bool exec;
};

TEST(EditorForm, ExecInFrontOfOneSimpleCommandOnly) {
  const Form cases[] = {
      {"vi message.txt", "exec vi message.txt", true},
      {"  nano -w message.txt", "exec   nano -w message.txt", true},
      {"'my editor' \"message.txt\"", "exec 'my editor' \"message.txt\"", true},
      {"$EDITOR message.txt", "exec $EDITOR message.txt", true},
      {"message.txt", "exec message.txt", true},  // "%1" alone: the file is the command
      {"exec vi message.txt", "exec vi message.txt", true},  // already so
      // Lists, pipes, redirections, substitutions, groups, background.
      {"vi a; vi message.txt", nullptr, false},
      {"cd /tmp && vi message.txt", nullptr, false},
      {"vi message.txt || true", nullptr, false},
      {"cat x | vi message.txt", nullptr, false},
      {"vi message.txt 2>/dev/null", nullptr, false},
      {"vi $(echo message.txt)", nullptr, false},
      {"vi `echo message.txt`", nullptr, false},
      {"(vi message.txt)", nullptr, false},
      {"vi message.txt &", nullptr, false},
      {"vi\nmessage.txt", nullptr, false},
      // A leading assignment, a keyword, built-ins that are no program.
      {"TERM=vt100 vi message.txt", nullptr, false},
      {"if true; then vi message.txt; fi", nullptr, false},
      {"! vi message.txt", nullptr, false},
      {"cd message.txt", nullptr, false},
      {"command vi message.txt", nullptr, false},
      {". message.txt", nullptr, false},
      {"", nullptr, false},
      {"   ", nullptr, false},
  };
  for (const Form& c : cases) {
    EXPECT_EQ(pc::spawn::editor_form(c.command), c.form ? c.form : c.command) << c.command;
    EXPECT_EQ(pc::spawn::is_exec_form(c.command), c.exec) << c.command;
  }
}

class SpawnTest : public testing_pc::PcTest {};

struct EditorRun {
  const char* command;
  int status;  // what the shell or the child reported
  int signal;  // the signal that ended the child waited for
};

// In exec form the child is the command itself: a signal that kills it is
// seen as one; without exec a shell that waits for it reports 128 + n.
TEST_F(SpawnTest, WhatARunReports) {
  const EditorRun cases[] = {
      {"exit 0", 0, 0},
      {"exit 200", 200, 0},
      {"sh -c 'exit 255'", 255, 0},
      {"sh -c 'kill -9 $$'", 128 + SIGKILL, SIGKILL},  // exec form
      {"sh -c 'kill -TERM $$'", 128 + SIGTERM, SIGTERM},
      {"true; sh -c 'kill -9 $$'", 128 + SIGKILL, 0},  // the shell's report only
      {"no-such-editor-here message.txt", 127, 0},
  };
  for (const EditorRun& c : cases) {
    const pc::spawn::Result r = pc::spawn::editor(c.command);
    EXPECT_EQ(r.status, c.status) << c.command;
    EXPECT_EQ(r.signal, c.signal) << c.command;
  }
}

}  // namespace
