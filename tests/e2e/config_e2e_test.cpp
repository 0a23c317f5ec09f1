// An installed copy, run by a user who may not write the program's folder:
// the configuration beside the program is read as a default, the options
// screen saves in the user's own ~/.config/quillpak/, and the next start
// reads that file (its packet directory "~/packets/" is the home's).
//
// As root, whom no permission stops, the program runs as the user nobody
// (setpriv); as any other user, the folder is made read-only for it.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "support/files.hpp"
#include "support/program_files.hpp"
#include "support/program_test.hpp"
#include "support/programs.hpp"
#include "support/pty_terminal.hpp"
#include "support/scratch_dir.hpp"
#include "support/terminal_keys.hpp"

namespace fs = std::filesystem;

namespace {

using namespace testing_pc;

constexpr uid_t kNobody = 65534;
constexpr const char* kSetpriv = "/usr/bin/setpriv";
constexpr const char* kConfDesc = " Configure Quillpak For Use On Your System ";
constexpr const char* kExitDesc = " Quit Quillpak To DOS ";

// EXIT TO DOS from READ MESSAGES; true on status 0.
bool exit_from_read(PtyTerminal& t) {
  t.send(keys::kRightCsi);
  if (!t.wait_for_text(kExitDesc)) return false;
  t.send(keys::kEnter);
  const std::optional<int> status = t.wait_exit();
  return status && WIFEXITED(*status) && WEXITSTATUS(*status) == 0;
}

// From READ MESSAGES into CONFIGURATION, and the three answers, each ended
// by Enter.
void answer_options(PtyTerminal& t, const std::string& dir, const std::string& delete_after,
                    const std::string& editor) {
  t.send(keys::kLeftCsi);
  ASSERT_TRUE(t.wait_for_text(kConfDesc)) << t.screen().text();
  t.send(keys::kEnter);
  ASSERT_TRUE(t.wait_for_text("Directory Where Your Mail Packets Reside")) << t.screen().text();
  t.send(dir + "\r");
  ASSERT_TRUE(t.wait_for_text("Delete Packet After Reading? (Y/N)")) << t.screen().text();
  t.send(delete_after + "\r");
  ASSERT_TRUE(t.wait_for_text("Text Editor Command-Line.")) << t.screen().text();
  t.send(editor + "\r");
}

class InstalledCopy : public ::testing::Test {
 protected:
  void SetUp() override {
    as_root_ = ::geteuid() == 0;
    if (as_root_ && !fs::exists(kSetpriv)) GTEST_SKIP() << "no setpriv to run as another user";
    // Everything the other user must reach is readable by all; only home/
    // is its own.
    ::chmod(scratch_.path().c_str(), 0755);
    for (const char* d : {"bin", "default-pk", "home", "home/packets"}) {
      fs::create_directory(scratch_ / d);
      ::chmod((scratch_ / d).c_str(), 0755);
    }
    fs::copy_file(quillpak_path(), bin() / "quillpak");
    ::chmod((bin() / "quillpak").c_str(), 0755);
    // The installer's default names a packet directory of its own.
    write_config_file(bin() / "quillpak.cfg", (scratch_ / "default-pk").string() + "/", "N", "ed %1");
    ::chmod((bin() / "quillpak.cfg").c_str(), 0644);
    ASSERT_TRUE(write_packet(scratch_ / "default-pk" / "DEFAULT.QZ1", kWelcomePacket));
    ASSERT_TRUE(write_packet(home() / "packets" / "MINE.QZ1", kWelcomePacket));
    for (const char* f : {"default-pk/DEFAULT.QZ1", "home/packets/MINE.QZ1"}) {
      ::chmod((scratch_ / f).c_str(), 0644);
    }
    if (as_root_) {
      for (const fs::path& p : {home(), home() / "packets"}) {
        ASSERT_EQ(::chown(p.c_str(), kNobody, kNobody), 0);
      }
    } else {
      ::chmod(bin().c_str(), 0555);
    }
  }
  void TearDown() override { ::chmod(bin().c_str(), 0755); }

  fs::path bin() const { return scratch_ / "bin"; }
  fs::path home() const { return scratch_ / "home"; }
  fs::path user_file() const { return home() / ".config" / "quillpak" / "quillpak.cfg"; }

  std::unique_ptr<PtyTerminal> start() const {
    std::vector<std::string> argv;
    if (as_root_) {
      argv = {kSetpriv, "--reuid=65534", "--regid=65534", "--clear-groups", "--"};
    }
    argv.push_back((bin() / "quillpak").string());
    PtyTerminal::Options o;
    o.env = {"QUILLPAK_CFG", "XDG_CONFIG_HOME", "HOME=" + home().string()};
    o.cwd = home().string();
    return std::make_unique<PtyTerminal>(std::move(argv), o);
  }

  // From the title screen into the packet list, whose rows are returned
  // as the screen shows them; ESC leaves it.
  static std::string packet_list(PtyTerminal& t) {
    t.send(keys::kEnter);
    EXPECT_TRUE(t.wait_for_text("Select Packet to Read")) << t.screen().text();
    EXPECT_TRUE(t.wait_for_text(".QZ1")) << t.screen().text();
    const std::string shown = t.screen().text();
    t.send(keys::kEsc);
    EXPECT_TRUE(t.wait_until([&] { return !t.screen().contains("Select Packet to Read"); }));
    return shown;
  }

  static void to_menu(PtyTerminal& t) {
    ASSERT_TRUE(t.wait_for_text("READING QUILLPAK.CFG FOR USER DEFAULTS...")) << t.screen().text();
    ASSERT_TRUE(t.wait_for_text("OFF-LINE Mail Reader For")) << t.screen().text();
    t.send(keys::kSpace);
    ASSERT_TRUE(t.wait_for_text(" MAIN MENU ")) << t.screen().text();
  }

  bool as_root_ = false;
  ScratchDir scratch_{"quillpak-installed"};
};

TEST_F(InstalledCopy, SavesInTheUsersFileAndReadsItNextTime) {
  const std::string installed = read_file(bin() / "quillpak.cfg");
  {
    auto t = start();
    ASSERT_TRUE(t->started());
    ASSERT_NO_FATAL_FAILURE(to_menu(*t));
    struct stat proc {};
    ASSERT_EQ(::stat(("/proc/" + std::to_string(t->pid())).c_str(), &proc), 0);
    EXPECT_EQ(proc.st_uid, as_root_ ? kNobody : ::geteuid()) << "the program runs as the user";
    EXPECT_NE(packet_list(*t).find("DEFAULT.QZ1"), std::string::npos) << "the default was read";

    ASSERT_NO_FATAL_FAILURE(answer_options(*t, "~/packets/", "Y", "vi %1"));
    ASSERT_TRUE(t->wait_until([&] { return !t->screen().contains("CONFIGURATION OPTIONS"); }))
        << t->screen().text();
    EXPECT_FALSE(t->screen().contains("OPTIONS NOT SAVED")) << t->screen().text();
    t->send(keys::kRightCsi);  // back to READ MESSAGES
    ASSERT_TRUE(exit_from_read(*t)) << t->screen().text();
  }
  ASSERT_TRUE(fs::exists(user_file()));
  EXPECT_EQ(read_file(user_file()), "~/packets/\r\r\nY\r\nvi %1\r\r\n");
  EXPECT_EQ(read_file(bin() / "quillpak.cfg"), installed) << "the installed default is untouched";
  for (const fs::path& d : {home() / ".config", user_file().parent_path()}) {
    struct stat st {};
    ASSERT_EQ(::stat(d.c_str(), &st), 0) << d;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << d;
    EXPECT_EQ(st.st_uid, as_root_ ? kNobody : ::geteuid()) << d;
  }

  // The next start reads the user's file: its packet directory is ~/packets/.
  auto again = start();
  ASSERT_NO_FATAL_FAILURE(to_menu(*again));
  const std::string list = packet_list(*again);
  EXPECT_NE(list.find("MINE.QZ1"), std::string::npos) << list;
  EXPECT_EQ(list.find("DEFAULT.QZ1"), std::string::npos) << list;
  ASSERT_TRUE(exit_from_read(*again)) << again->screen().text();
}

// QUILLPAK_CFG naming a FIFO: the program neither waits for a writer at
// start-up nor writes into it from the options screen.
class FifoConfig : public ProgramTest {};

TEST_F(FifoConfig, IsSkipped) {
  const fs::path fifo = dir() / "fifo.cfg";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  PtyTerminal::Options o;
  o.env = {"QUILLPAK_CFG=" + fifo.string()};
  auto t = start({}, o);
  ASSERT_TRUE(t->wait_for_text("OFF-LINE Mail Reader For")) << t->screen().text();
  EXPECT_FALSE(t->screen().contains("READING QUILLPAK.CFG"));
  t->send(keys::kSpace);
  ASSERT_TRUE(t->wait_for_text(" MAIN MENU ")) << t->screen().text();
  ASSERT_NO_FATAL_FAILURE(answer_options(*t, "/pk/", "N", "vi %1"));
  ASSERT_TRUE(t->wait_for_text("(not a regular file)")) << t->screen().text();
  EXPECT_TRUE(t->screen().contains("OPTIONS NOT SAVED IN ")) << t->screen().text();
  t->send(keys::kEnter);
  ASSERT_TRUE(t->wait_until([&] { return !t->screen().contains("CONFIGURATION OPTIONS"); }));
  EXPECT_TRUE(fs::is_fifo(fifo));
  t->send(keys::kRightCsi);
  ASSERT_TRUE(exit_from_read(*t)) << t->screen().text();
}

}  // namespace
