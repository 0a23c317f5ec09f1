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
#include <ostream>
#include <string>
#include <vector>

#include "reader/format/msg_header.hpp"
#include "support/files.hpp"
#include "support/program_test.hpp"
#include "tools/packet/packet_builder.hpp"

namespace fs = std::filesystem;

namespace {

using namespace testing_pc;

constexpr const char* kLibraryLine = "quillpak test hook: a library warning";

// Built (like the program the tests start) with AddressSanitizer.
#if defined(__SANITIZE_ADDRESS__)
constexpr bool kAddressSanitizer = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kAddressSanitizer = true;
#else
constexpr bool kAddressSanitizer = false;
#endif
#else
constexpr bool kAddressSanitizer = false;
#endif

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

// The layout, under the scratch directory:
//   work/       the current directory, where the packet is extracted
//   pk/         the packet directory, holding MAIL.QZ1
//   ed.sh       the editor, which says it runs, then waits to be told to
//               finish (the file go)
// The editor comes from the configuration file, which the program reads
// with a pause of a second; the cases that need no editor go without it
// and find the packet in the current directory instead.
class SafetyE2e : public ProgramTest {
 protected:
  void TearDown() override { stop_editor(); }

  // The files for a run; with_editor writes the configuration.
  void prepare(bool with_editor) {
    fs::create_directories(dir() / "work");
    fs::create_directories(dir() / "pk");
    const fs::path packets = with_editor ? dir() / "pk" : dir() / "work";
    ASSERT_TRUE(write_packet(packets / "MAIL.QZ1", kMessages));
    if (!with_editor) return;
    write_file(dir() / "ed.sh", "echo $$ > '" + (dir() / "editor.pid").string() + "'\n" +
                                    "while [ ! -e '" + (dir() / "go").string() +
                                    "' ]; do sleep 0.05; done\n" + "printf 'text' > \"$1\"\n");
    write_config((dir() / "pk").string() + "/", "N", "sh " + (dir() / "ed.sh").string() + " %1");
  }

  // The program in a pty, started in work/.
  std::unique_ptr<PtyTerminal> start_in_work() {
    PtyTerminal::Options o;
    o.env = {"QUILLPAK_TEST_HOOKS=1"};
    o.cwd = (dir() / "work").string();
    return start({}, o);
  }

  // Through the title and the menu into the first message.
  static bool to_reader(PtyTerminal& t) {
    if (!t.wait_for_text("OFF-LINE Mail Reader For")) return false;
    t.send(keys::kSpace);
    if (!t.wait_for_text(" MAIN MENU ")) return false;
    t.send(keys::kEnter);
    if (!t.wait_for_text("Select Packet to Read")) return false;
    t.send(keys::kEnter);
    return t.wait_for_text("Welcome");
  }

  bool editor_running() const { return fs::exists(dir() / "editor.pid"); }

  bool go_to(PtyTerminal& t, Place place) {
    if (!to_reader(t)) return false;
    switch (place) {
      case Place::reader:
        return true;
      case Place::sub_list:
        t.send(keys::kF1);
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
    if (!fs::exists(dir() / "ed.sh")) return;
    write_file(dir() / "go", "");
    std::ifstream in(dir() / "editor.pid");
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
};

struct SignalCase {
  int sig;   // what ends the program
  int send;  // what the test sends it (SIGUSR2 stands for a fault)
  const char* name;
  Place place;
};

void PrintTo(const SignalCase& c, std::ostream* os) { *os << c.name << " " << place_name(c.place); }

// Every signal in every place, but SIGINT while the editor runs: the reader
// ignores it then, as system() does; InterruptingTheEditorEndsOnlyTheEditor
// covers it.
std::vector<SignalCase> signal_cases() {
  std::vector<SignalCase> cases;
  for (Place place : {Place::reader, Place::sub_list, Place::editor}) {
    for (SignalCase c : {SignalCase{SIGTERM, SIGTERM, "SIGTERM"}, SignalCase{SIGHUP, SIGHUP, "SIGHUP"},
                         SignalCase{SIGINT, SIGINT, "SIGINT"}, SignalCase{SIGSEGV, SIGUSR2, "SIGSEGV"}}) {
      if (place == Place::editor && c.sig == SIGINT) continue;
      c.place = place;
      cases.push_back(c);
    }
  }
  return cases;
}

class SafetySignals : public SafetyE2e, public ::testing::WithParamInterface<SignalCase> {};

TEST_P(SafetySignals, LeaveTheTerminalRestored) {
  const SignalCase& c = GetParam();
  ASSERT_NO_FATAL_FAILURE(prepare(c.place == Place::editor));
  auto t = start_in_work();
  ASSERT_TRUE(t->started());
  ASSERT_TRUE(go_to(*t, c.place)) << t->screen().text();
  t->kill(c.send);
  const std::optional<int> status = t->wait_exit();
  ASSERT_TRUE(status) << "the program ended";
  EXPECT_TRUE(WIFSIGNALED(*status) && WTERMSIG(*status) == c.sig) << "status " << *status;
  expect_restored(*t);
}

INSTANTIATE_TEST_SUITE_P(Cases, SafetySignals, ::testing::ValuesIn(signal_cases()),
                         [](const ::testing::TestParamInfo<SignalCase>& param_info) {
                           std::string name =
                               std::string(param_info.param.name) + " " + place_name(param_info.param.place);
                           for (char& ch : name) {
                             if (ch == ' ') ch = '_';
                           }
                           return name;
                         });

// Ctrl+C while the editor runs ends the editor, not the reader: the reader
// says so and goes on with the terminal raw again.
TEST_F(SafetyE2e, InterruptingTheEditorEndsOnlyTheEditor) {
  ASSERT_NO_FATAL_FAILURE(prepare(true));
  auto t = start_in_work();
  ASSERT_TRUE(go_to(*t, Place::editor)) << t->screen().text();
  t->send(keys::kCtrlC);  // the terminal's interrupt key, to the foreground group
  ASSERT_TRUE(t->wait_for_text("EDITOR ENDED BY SIGNAL 2")) << t->screen().text();
  EXPECT_TRUE(t->screen().altscreen());
  EXPECT_FALSE(t->modes().c_lflag & ICANON) << "raw again";
  t->send(keys::kEnter);
  ASSERT_TRUE(t->wait_for_text("2/2: Second")) << "the loop goes on after a reply";
  t->send(keys::kEsc);
  ASSERT_TRUE(t->wait_for_text(" MAIN MENU "));
  t->send(keys::kRightCsi);
  t->send(keys::kEnter);
  const std::optional<int> status = t->wait_exit();
  ASSERT_TRUE(status);
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 0) << *status;
  expect_restored(*t);
}

// How the program ends after the line on stderr.
struct Ending {
  const char* name;
  std::function<void(PtyTerminal&)> end;
};

void PrintTo(const Ending& e, std::ostream* os) { *os << e.name; }

const Ending kEndings[] = {
    {"exit",
     [](PtyTerminal& t) {
       t.send(keys::kEsc);
       ASSERT_TRUE(t.wait_for_text(" MAIN MENU "));
       t.send(keys::kRightCsi);
       t.send(keys::kEnter);
     }},
    {"SIGTERM", [](PtyTerminal& t) { t.kill(SIGTERM); }},
    {"fault", [](PtyTerminal& t) { t.kill(SIGUSR2); }},
};

class SafetyStderr : public SafetyE2e, public ::testing::WithParamInterface<Ending> {};

// A library's line on stderr while the screen is up is held back and shown
// on the normal screen once the program ends, however it ends.
TEST_P(SafetyStderr, ShowsAfterTheProgramNotOnTheScreen) {
  ASSERT_NO_FATAL_FAILURE(prepare(false));
  auto t = start_in_work();
  ASSERT_TRUE(to_reader(*t));
  t->kill(SIGUSR1);
  t->pump(300);
  EXPECT_FALSE(t->screen().contains(kLibraryLine)) << "not on the screen";
  EXPECT_TRUE(t->screen().contains("Welcome")) << "the screen is intact";
  GetParam().end(*t);
  ASSERT_TRUE(t->wait_exit());
  expect_restored(*t);
  EXPECT_TRUE(t->screen().contains(kLibraryLine)) << t->screen().text();
}

INSTANTIATE_TEST_SUITE_P(Endings, SafetyStderr, ::testing::ValuesIn(kEndings),
                         [](const ::testing::TestParamInfo<Ending>& param_info) { return param_info.param.name; });

// A body that cannot be held in memory ends the program with the message on
// the normal screen, after the terminal is restored and after what was
// held back from stderr, and with the status a shell sees as 113 (4209).
TEST_F(SafetyE2e, ABodyTooLargeForMemoryEndsWithTheMessage) {
  if (kAddressSanitizer) GTEST_SKIP() << "the sanitizer's shadow memory fits no address-space limit";
  // The header declares 3 GB; the file holds 128 MiB of it, more than the
  // program may map under its limit of 96 MiB.
  constexpr std::size_t kHeld = std::size_t{128} << 20;
  packet::Message m;
  m.sub = "Main Board";
  m.title = "Too large";
  m.raw_body = "The Sysop\r\n12/31/91\r\n" + std::string(kHeld, 'x');
  std::string file = packet::message_file({m});
  msg_header h = decode_header(std::span<const std::uint8_t, kHeaderBytes>(
      reinterpret_cast<const std::uint8_t*>(file.data()), kHeaderBytes));
  h.body_length = 3'000'000'000u;
  const auto header = encode_header(h);
  file.replace(0, kHeaderBytes, reinterpret_cast<const char*>(header.data()), kHeaderBytes);
  fs::create_directories(dir() / "work");
  ASSERT_TRUE(packet::write_zip((dir() / "work" / "MAIL.QZ1").string(), {{"tidepost.msg", file}}));
  file.clear();
  file.shrink_to_fit();

  PtyTerminal::Options o;
  o.env = {"QUILLPAK_TEST_HOOKS=1"};
  o.cwd = (dir() / "work").string();
  o.address_space = std::uint64_t{96} << 20;
  auto t = start({}, o);
  ASSERT_TRUE(t->wait_for_text("OFF-LINE Mail Reader For")) << t->screen().text();
  t->kill(SIGUSR1);  // a line held back from stderr, shown at the end
  t->send(keys::kSpace);
  ASSERT_TRUE(t->wait_for_text(" MAIN MENU ")) << t->screen().text();
  t->send(keys::kEnter);
  ASSERT_TRUE(t->wait_for_text("Select Packet to Read")) << t->screen().text();
  t->send(keys::kEnter);
  const std::optional<int> status = t->wait_exit(30s);
  ASSERT_TRUE(status) << t->screen().text();
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 113) << "status " << *status;
  expect_restored(*t);
  // The message is the last text on the normal screen.
  const std::string shown = t->screen().text();
  const std::size_t at = shown.find("MEMORY ERROR / No Malloc Space!");
  ASSERT_NE(at, std::string::npos) << shown;
  EXPECT_EQ(shown.find_first_not_of(" \n", at + 31), std::string::npos) << shown;
  EXPECT_NE(shown.find(kLibraryLine), std::string::npos) << shown;
  EXPECT_EQ(shown.find("Select Packet"), std::string::npos) << "our screen is gone: " << shown;
}

}  // namespace
