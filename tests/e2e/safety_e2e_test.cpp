// The terminal survives the program: SIGTERM, SIGHUP, SIGINT and SIGSEGV
// in the reader, in a list and while the editor runs leave the terminal in
// cooked mode on the normal screen with the cursor shown; what is written
// to stderr while the screen is up shows after the program ends, not on
// the screen.
//
// The program runs with QUILLPAK_TEST_HOOKS set: SIGUSR1 makes it write a
// line to stderr, SIGUSR2 makes it raise SIGSEGV.
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <optional>
#include <sstream>
#include <string>

#include "support/programs.hpp"
#include "support/pty_terminal.hpp"
#include "tools/packet/packet_builder.hpp"

namespace fs = std::filesystem;

namespace {

using testing_pc::PtyTerminal;

constexpr const char* kF1 = "\x1bOP";
constexpr const char* kRight = "\x1b[C";
constexpr const char* kLibraryLine = "quillpak test hook: a library warning";

const char kMessages[] = R"(
sub Main Board
title: Welcome
from: The Sysop
date: 12/31/91 09:00
|Hello
end
title: Second
from: The Sysop
date: 12/31/91 09:01
|Again
end
sub Chat
title: Chatter
from: Someone
date: 12/31/91 09:02
|Hi
end
)";

enum class Place { reader, sub_list, editor };

const char* place_name(Place p) {
  switch (p) {
    case Place::reader: return "in the reader";
    case Place::sub_list: return "in the sub list";
    case Place::editor: return "while the editor runs";
  }
  return "";
}

class SafetyE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    dir_ = fs::temp_directory_path() /
           ("quillpak-safety-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_ / "work");
    fs::create_directories(dir_ / "pk");
    ASSERT_TRUE(packet::write_zip((dir_ / "pk" / "MAIL.QZ1").string(),
                                  {{"tidepost.msg", packet::message_file(
                                                        packet::parse_description(kMessages))}}));
    // The editor says it runs, then waits to be told to finish.
    write(dir_ / "ed.sh", "echo $$ > '" + (dir_ / "editor.pid").string() + "'\n" +
                              "while [ ! -e '" + (dir_ / "go").string() +
                              "' ]; do sleep 0.05; done\n" + "printf 'text' > \"$1\"\n");
    write(dir_ / "quillpak.cfg", (dir_ / "pk").string() + "/\r\nN\r\nsh " +
                                     (dir_ / "ed.sh").string() + " %1\r\n");
  }
  void TearDown() override {
    stop_editor();
    fs::remove_all(dir_);
  }

  static void write(const fs::path& p, const std::string& text) {
    std::ofstream(p, std::ios::binary) << text;
  }

  // The program in a pty, started in work/.
  std::unique_ptr<PtyTerminal> start() {
    PtyTerminal::Options o;
    o.env = {"QUILLPAK_CFG=" + (dir_ / "quillpak.cfg").string(), "QUILLPAK_TEST_HOOKS=1"};
    const fs::path old = fs::current_path();
    fs::current_path(dir_ / "work");
    auto t = std::make_unique<PtyTerminal>(
        std::vector<std::string>{testing_pc::quillpak_path()}, o);
    fs::current_path(old);
    return t;
  }

  // Through the title and the menu into the first message.
  static bool to_reader(PtyTerminal& t) {
    if (!t.wait_for_text("OFF-LINE Mail Reader For")) return false;
    t.send(" ");
    if (!t.wait_for_text(" MAIN MENU ")) return false;
    t.send("\r");
    if (!t.wait_for_text("Select Packet to Read")) return false;
    t.send("\r");
    return t.wait_for_text("Welcome");
  }

  bool editor_running() const { return fs::exists(dir_ / "editor.pid"); }

  bool go_to(PtyTerminal& t, Place place) {
    if (!to_reader(t)) return false;
    switch (place) {
      case Place::reader:
        return true;
      case Place::sub_list:
        t.send(kF1);
        return t.wait_for_text("ESC or Q to Exit") && t.wait_for_text("Chat");
      case Place::editor:
        t.send("a");
        if (!t.wait_for_text("PLEASE ENTER A MESSAGE TITLE")) return false;
        t.send("Re\r");
        return t.wait_until([&] { return editor_running(); });
    }
    return false;
  }

  // Lets the editor end; a script left behind by a killed program is ended.
  void stop_editor() {
    write(dir_ / "go", "");
    std::ifstream in(dir_ / "editor.pid");
    pid_t pid = 0;
    if (in >> pid && pid > 0) {
      for (int i = 0; i < 40 && ::kill(pid, 0) == 0; ++i) usleep(25000);
      if (::kill(pid, 0) == 0) ::kill(pid, SIGKILL);
    }
  }

  // The terminal as the program left it: cooked, echoing, the normal
  // screen, the cursor shown.
  static void expect_restored(const PtyTerminal& t) {
    const termios m = t.modes();
    EXPECT_TRUE(m.c_lflag & ICANON) << "canonical mode";
    EXPECT_TRUE(m.c_lflag & ECHO) << "echo";
    EXPECT_TRUE(m.c_lflag & ISIG) << "signal keys";
    EXPECT_FALSE(t.screen().altscreen()) << "the normal screen";
    EXPECT_TRUE(t.screen().cursor().visible) << "the cursor";
  }

  fs::path dir_;
};

struct SignalCase {
  int sig;       // what ends the program
  int send;      // what the test sends it (SIGUSR2 stands for a fault)
  const char* name;
};

const SignalCase kSignals[] = {
    {SIGTERM, SIGTERM, "SIGTERM"},
    {SIGHUP, SIGHUP, "SIGHUP"},
    {SIGINT, SIGINT, "SIGINT"},
    {SIGSEGV, SIGUSR2, "SIGSEGV"},
};

TEST_F(SafetyE2e, SignalsLeaveTheTerminalRestored) {
  for (Place place : {Place::reader, Place::sub_list, Place::editor}) {
    for (const SignalCase& c : kSignals) {
      // The reader ignores SIGINT while the editor has the terminal, as
      // system() does; the case below covers it.
      if (place == Place::editor && c.sig == SIGINT) continue;
      SCOPED_TRACE(std::string(c.name) + " " + place_name(place));
      fs::remove(dir_ / "editor.pid");
      fs::remove(dir_ / "go");
      auto t = start();
      ASSERT_TRUE(t->started());
      ASSERT_TRUE(go_to(*t, place)) << t->screen().text();
      t->kill(c.send);
      const std::optional<int> status = t->wait_exit();
      ASSERT_TRUE(status) << "the program ended";
      EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.sig) << "status " << *status;
      expect_restored(*t);
      stop_editor();
    }
  }
}

// Ctrl+C while the editor runs ends the editor, not the reader: the reader
// says so and goes on with the terminal raw again.
TEST_F(SafetyE2e, InterruptingTheEditorEndsOnlyTheEditor) {
  auto t = start();
  ASSERT_TRUE(go_to(*t, Place::editor)) << t->screen().text();
  t->send("\x03");  // the terminal's interrupt key, to the foreground group
  ASSERT_TRUE(t->wait_for_text("EDITOR ENDED BY SIGNAL 2")) << t->screen().text();
  EXPECT_TRUE(t->screen().altscreen());
  EXPECT_FALSE(t->modes().c_lflag & ICANON) << "raw again";
  t->send("\r");
  ASSERT_TRUE(t->wait_for_text("2/2: Second")) << "the loop goes on after a reply";
  t->send("\x1b");
  ASSERT_TRUE(t->wait_for_text(" MAIN MENU "));
  t->send(kRight);
  t->send("\r");
  const std::optional<int> status = t->wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  expect_restored(*t);
}

// A library's line on stderr while the screen is up is held back and shown
// on the normal screen once the program ends, however it ends.
TEST_F(SafetyE2e, StderrShowsAfterTheProgramNotOnTheScreen) {
  const std::function<void(PtyTerminal&)> endings[] = {
      [](PtyTerminal& t) {
        t.send("\x1b");
        ASSERT_TRUE(t.wait_for_text(" MAIN MENU "));
        t.send(kRight);
        t.send("\r");
      },
      [](PtyTerminal& t) { t.kill(SIGTERM); },
      [](PtyTerminal& t) { t.kill(SIGUSR2); },
  };
  for (const auto& end : endings) {
    auto t = start();
    ASSERT_TRUE(to_reader(*t));
    t->kill(SIGUSR1);
    t->pump(300);
    EXPECT_FALSE(t->screen().contains(kLibraryLine)) << "not on the screen";
    EXPECT_TRUE(t->screen().contains("Welcome")) << "the screen is intact";
    end(*t);
    ASSERT_TRUE(t->wait_exit());
    expect_restored(*t);
    EXPECT_TRUE(t->screen().contains(kLibraryLine)) << t->screen().text();
  }
}

}  // namespace
