// The whole program on the headless PC: start-up, title screen, main loop,
// the four choices and the farewell.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "platform/pc/console.hpp"
#include "platform/pc/dos.hpp"
#include "platform/pc/keyboard.hpp"
#include "platform/pc/mouse.hpp"
#include "platform/pc/video.hpp"
#include "reader/app.hpp"
#include "reader/menu.hpp"
#include "reader/reader_state.hpp"
#include "support/wn_fixture.hpp"
#include "tools/packet/packet_builder.hpp"
#include "wnlib/wnlib.hpp"

namespace fs = std::filesystem;

namespace {

using pc::keyboard::kEnter;
using pc::keyboard::kEsc;
using pc::keyboard::kLeft;
using pc::keyboard::kRight;
using testing_pc::attr_at;
using testing_pc::attrs_are;
using testing_pc::char_at;
using testing_pc::row_text;
using testing_pc::text_at;

constexpr std::uint16_t kSpace = pc::keyboard::kSpace;

using testing_pc::read_file;
using testing_pc::write_file;

// Which menu item shows highlighted, 0 for none.
int highlighted() {
  const int columns[4] = {1, 20, 45, 63};
  int found = 0;
  for (int i = 0; i < 4; ++i) {
    if (attr_at(columns[i], 1) == 0x03) found = found ? -1 : i + 1;
  }
  return found;
}

bool menu_showing() {
  return text_at(35, 0, 11) == " MAIN MENU " && text_at(33, 17, 14) == " INSTRUCTIONS ";
}

class AppTest : public testing_pc::WnTest {
 protected:
  void SetUp() override {
    WnTest::SetUp();
    dir_ = fs::temp_directory_path() /
           ("quillpak-app-" + std::to_string(::getpid()) + "-" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    old_cwd_ = fs::current_path();
    fs::current_path(dir_);
    cfg_ = dir_ / "test.cfg";
    ::setenv("QUILLPAK_CFG", cfg_.c_str(), 1);
    pc::dos::set_program_path((dir_ / "bin" / "quillpak").string());
  }
  void TearDown() override {
    ::unsetenv("QUILLPAK_CFG");
    fs::current_path(old_cwd_);
    fs::remove_all(dir_);
    reader_reset_state();
    WnTest::TearDown();
  }

  int run(std::vector<std::string> args = {}) {
    args.insert(args.begin(), "quillpak");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return quillpak_main(static_cast<int>(args.size()), argv.data());
  }
  // From the title screen: a key to leave it, then to EXIT TO DOS.
  void leave_title() { script().key(kSpace); }
  void exit_from(int item) {
    for (int i = item; i < 2; ++i) script().key(kRight);
    for (int i = item; i > 2; --i) script().key(kLeft);
    script().key(kEnter);
  }

  fs::path dir_, old_cwd_, cfg_;
};

TEST_F(AppTest, TitleScreen) {
  script()
      .then([] {
        EXPECT_EQ(wn_inactattr, 0x03);
        EXPECT_EQ(wn_actattr, 0x01);
        EXPECT_EQ(wn_tileattr, 0x0F);
        EXPECT_EQ(wn_defbars, 2);
        EXPECT_EQ(v_method, 1);
        EXPECT_EQ(wn_background[0].ch, ' ') << "the library took the cleared screen";
        EXPECT_EQ(wn_allocs, 2);
        // The slab, its shadow and the panel.
        EXPECT_EQ(text_at(18, 4, 47), std::string(47, '\xDB'));
        EXPECT_TRUE(attrs_are(18, 4, 47, 0x03));
        EXPECT_TRUE(attrs_are(18, 16, 47, 0x03));
        EXPECT_EQ(char_at(17, 4), ' ');
        EXPECT_EQ(char_at(65, 16), ' ');
        for (int r = 7; r <= 13; ++r) {
          EXPECT_EQ(char_at(61, r), 0xDB) << r;
          EXPECT_EQ(attr_at(61, r), 0x00) << r;
        }
        EXPECT_EQ(attr_at(61, 6), 0x03);
        EXPECT_EQ(text_at(22, 14, 40), std::string(40, '\xDB'));
        EXPECT_TRUE(attrs_are(22, 14, 40, 0x00));
        EXPECT_EQ(attr_at(21, 14), 0x03);
        EXPECT_EQ(char_at(20, 6), 0xC9);
        EXPECT_EQ(char_at(60, 13), 0xBC);
        EXPECT_EQ(attr_at(20, 6), 0x1F);
        EXPECT_EQ(text_at(21, 7, 39), std::string(39, ' '));
        EXPECT_EQ(text_at(21, 8, 39), "             Quillpak v3.0             ");
        EXPECT_EQ(text_at(21, 9, 39), "       OFF-LINE Mail Reader For        ");
        EXPECT_EQ(text_at(21, 10, 39), "        Kelp BBS v4.2x Systems         ");
        const std::string credit = text_at(21, 11, 39);
        EXPECT_NE(credit.find("1991"), std::string::npos);
        const int left = static_cast<int>(credit.find_first_not_of(' '));
        const int right = 38 - static_cast<int>(credit.find_last_not_of(' '));
        EXPECT_LE(std::abs(left - right), 1) << "centred: " << credit;
        EXPECT_EQ(text_at(21, 12, 39), std::string(39, ' '));
        for (int r = 7; r <= 12; ++r) EXPECT_TRUE(attrs_are(21, r, 39, 0x1F)) << r;
        EXPECT_FALSE(pc::video::hardware_cursor().visible);
      })
      .key(pc::keyboard::kF1)  // only the 0 byte is taken by the title
      .then([] {
        EXPECT_TRUE(menu_showing());
        EXPECT_EQ(highlighted(), 1) << "the scan byte 0x3B moved nothing";
      });
  exit_from(1);
  EXPECT_EQ(run(), 0);
}

TEST_F(AppTest, TheKeyThatLeavesTheTitleIsConsumed) {
  script().key(0x324D /* M */).then([] { EXPECT_EQ(highlighted(), 1); });
  exit_from(1);
  EXPECT_EQ(run(), 0);
}

TEST_F(AppTest, MenuAndInstructions) {
  leave_title();
  script().then([] {
    EXPECT_TRUE(menu_showing());
    EXPECT_EQ(highlighted(), 1);
    EXPECT_EQ(text_at(17, 3, 44), " Read Messages From A Bulletin Board System ");
    EXPECT_EQ(char_at(0, 17), 0xC9);
    EXPECT_EQ(attr_at(0, 17), 0x01);
    EXPECT_TRUE(attrs_are(33, 17, 14, 0x04));
    EXPECT_EQ(text_at(33, 24, 15), " Quillpak v3.0 ");
    EXPECT_TRUE(attrs_are(33, 24, 15, 0x04));
    EXPECT_EQ(text_at(1, 18, 77),
              " Quillpak is an Off-Line mail reader for message packets created by Tidepost ");
    EXPECT_EQ(text_at(1, 22, 77),
              " installation and operating instructions.                                    ");
    for (int r = 18; r <= 22; ++r) EXPECT_TRUE(attrs_are(1, r, 77, 0x03)) << r;
    for (int r = 4; r <= 16; ++r) EXPECT_EQ(row_text(r), std::string(80, ' ')) << r;
    const auto c = pc::video::get_cursor(0);
    EXPECT_EQ(c.col, 1);
    EXPECT_EQ(c.row, 25);
    EXPECT_TRUE(pc::video::get_cursor(0).start < 0x20) << "cursor shown again, off screen";
    EXPECT_TRUE(pc::mouse::pointer_visible());
    EXPECT_EQ(reader_state.mouse_in_use, 1);
  });
  exit_from(1);
  EXPECT_EQ(run(), 0);
}

TEST_F(AppTest, ExitToDosShowsTheFarewell) {
  leave_title();
  exit_from(1);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(row_text(0).substr(0, 26), "Thanks for using Quillpak.");
  EXPECT_EQ(row_text(1), std::string(80, ' '));
  EXPECT_EQ(row_text(2).substr(0, 47), "Please Send Any Complaints or Contributions To:");
  for (int r = 3; r <= 5; ++r) EXPECT_NE(row_text(r), std::string(80, ' ')) << r;
  for (int r = 6; r < 25; ++r) EXPECT_EQ(row_text(r), std::string(80, ' ')) << r;
  EXPECT_EQ(pc::video::get_cursor(0).row, 6);
  EXPECT_EQ(reader_state.mouse_in_use, 0);
  EXPECT_FALSE(pc::mouse::pointer_visible());
  EXPECT_TRUE(script().exhausted());
  EXPECT_EQ(pc::console::ansi_attr(), 0x07);
}

TEST_F(AppTest, PlainModeByTheFirstArgumentOnly) {
  struct Case {
    std::vector<std::string> args;
    int plain;
  };
  // A word is a packet to read now, and -A an unknown option: switches
  // that begin with / stand for the ignored arguments.
  const Case cases[] = {
      {{}, 0},           {{"/A"}, 1},           {{"/a"}, 1},        {{"/X", "/A"}, 0},
      {{"/A", "/extra"}, 1}, {{"/AB"}, 0},      {{"/B"}, 0},
  };
  for (const Case& c : cases) {
    pc::console::reset();
    wn_reset_state();
    pc::console::write("\x1b[1;31m");  // a colour left over: the farewell resets it
    const auto before = pc::console::escapes_written();
    leave_title();
    script().then([&] { EXPECT_EQ(reader_state.plain_mode, c.plain); });
    exit_from(1);
    EXPECT_EQ(run(c.args), 0);
    const auto own = pc::console::escapes_written() - before;
    if (c.plain) {
      EXPECT_EQ(own, 0u) << "no escape of the program's own";
      EXPECT_EQ(pc::console::ansi_attr(), 0x0C);
    } else {
      EXPECT_GE(own, 1u);
      EXPECT_EQ(pc::console::ansi_attr(), 0x07);
    }
  }
}

TEST_F(AppTest, InformationComesBackHighlighted) {
  leave_title();
  script()
      .key(kRight)
      .key(kRight)
      .key(kEnter)
      .then([] {
        EXPECT_EQ(text_at(30, 5, 20), " AUTHOR INFORMATION ");
        EXPECT_EQ(highlighted(), 3);
      })
      .key(kEnter)
      .then([] {
        EXPECT_EQ(row_text(5), std::string(80, ' ')) << "the box is not opened again";
        EXPECT_TRUE(menu_showing());
        EXPECT_EQ(highlighted(), 3);
        EXPECT_EQ(text_at(18, 3, 43), " Information About Quillpak and The Author ");
      });
  exit_from(3);
  EXPECT_EQ(run(), 0);
}

TEST_F(AppTest, EveryOtherChoiceComesBackToAFreshMenu) {
  leave_title();
  script()
      .key(kLeft)  // CONFIGURATION
      .key(kEnter)
      .then([] { EXPECT_EQ(text_at(29, 5, 23), " CONFIGURATION OPTIONS "); })
      .key(kEsc)
      .then([] {
        EXPECT_TRUE(menu_showing());
        EXPECT_EQ(highlighted(), 4);
        EXPECT_EQ(row_text(10), std::string(80, ' '));
      })
      .key(kLeft)  // INFORMATION
      .key(kEnter)
      .key(kSpace)
      .then([] {
        EXPECT_TRUE(menu_showing());
        EXPECT_EQ(highlighted(), 3);
      });
  exit_from(3);
  EXPECT_EQ(run(), 0);
}

TEST_F(AppTest, OptionsRoundTripThroughTheFile) {
  leave_title();
  script().key(kLeft).key(kEnter).text("/home/me/packets/").key(kEnter).text("Y").key(kEnter);
  script().text("vi %1").key(kEnter);
  exit_from(4);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(read_file(cfg_), "/home/me/packets/\r\r\nY\r\nvi %1\r\r\n");
  EXPECT_EQ(script().slept_ms(), 0) << "no file at the start, no pause";

  // The next start reads it: the notice and its pause.
  wn_reset_state();
  pc::video::reset();
  leave_title();
  exit_from(1);
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(script().slept_ms(), 1000);
  EXPECT_EQ(read_file(cfg_), "/home/me/packets/\r\r\nY\r\nvi %1\r\r\n") << "read, not rewritten";
}

TEST_F(AppTest, ConfigurationBesideTheProgramNotInTheCurrentDirectory) {
  ::unsetenv("QUILLPAK_CFG");
  fs::create_directories(dir_ / "bin");
  write_file(dir_ / "quillpak.cfg", "cwd\r\n");  // the current directory's is not read
  leave_title();
  exit_from(1);
  run();
  EXPECT_EQ(script().slept_ms(), 0);

  write_file(dir_ / "bin" / "quillpak.cfg", "bin\r\n");
  wn_reset_state();
  leave_title();
  exit_from(1);
  run();
  EXPECT_EQ(script().slept_ms(), 1000);
}

TEST_F(AppTest, AMessageFileLeftOverIsDeletedAtTheMenu) {
  write_file(dir_ / "tidepost.msg", "old");
  script().then([&] { EXPECT_TRUE(fs::exists(dir_ / "tidepost.msg")) << "at the title"; });
  leave_title();
  script().then([&] { EXPECT_FALSE(fs::exists(dir_ / "tidepost.msg")); });
  exit_from(1);
  EXPECT_EQ(run(), 0);
}

TEST_F(AppTest, TheMouseLeavesTheTitleAndChooses) {
  script()
      .click(40, 20)  // leaves the title
      .then([] { EXPECT_TRUE(menu_showing()); })
      .mouse(25, 1, 0)  // over EXIT TO DOS
      .then([] { EXPECT_EQ(highlighted(), 2); })
      .click(70, 12);  // anywhere
  EXPECT_EQ(run(), 0);
  EXPECT_EQ(row_text(0).substr(0, 26), "Thanks for using Quillpak.");
}

TEST_F(AppTest, WithoutAMouseDriverTheKeyboardAlone) {
  pc::mouse::set_installed(false);
  script().click(40, 20).key(kSpace).then([] {
    EXPECT_EQ(reader_state.mouse_in_use, 0);
    EXPECT_TRUE(menu_showing());
  });
  script().mouse(25, 1, 0).then([] { EXPECT_EQ(highlighted(), 1); });
  exit_from(1);
  EXPECT_EQ(run(), 0);
}

TEST_F(AppTest, APacketOnTheCommandLineIsReadAfterTheTitleScreen) {
  fs::create_directories("in/box");
  const std::string messages = packet::message_file(packet::parse_description(
      "sub Main\ntitle: First\nfrom: a\ndate: d\nend\ntitle: Second\nfrom: a\ndate: d\nend\n"));
  ASSERT_TRUE(packet::write_zip("in/box/MAIL.QZ1", {{"tidepost.msg", messages}}));
  write_file("tidepost.msg", "left by an earlier run");
  std::vector<std::string> seen;
  script()
      .then([&] { seen.push_back(text_at(21, 8, 39)); })  // the title screen
      .key(kSpace)
      .then([&] { seen.push_back(text_at(2, 2, 10)); })   // the reader, straight away
      .key(kEnter)
      .then([&] { seen.push_back(text_at(2, 2, 10)); })
      .key(kEnter)  // after the last message: the main menu
      .then([&] { seen.push_back(menu_showing() ? "menu" : row_text(0)); });
  exit_from(1);
  EXPECT_EQ(run({"/A", "in/box/MAIL.QZ1"}), 0);
  EXPECT_EQ(seen, (std::vector<std::string>{"             Quillpak v3.0             ",
                                            "1/2: First", "2/2: Secon", "menu"}));
  EXPECT_EQ(reader_state.plain_mode, 1);
  EXPECT_TRUE(fs::exists("in/box/MAIL.QZ1")) << "no option says delete it";
}

TEST_F(AppTest, HelpAndVersionStartNothing) {
  for (const char* arg : {"--help", "--version"}) {
    pc::video::segment(pc::video::kColourSegment)[0] = 'Z';
    testing::internal::CaptureStdout();
    EXPECT_EQ(run({arg}), 0) << arg;
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_NE(out.find("quillpak"), std::string::npos) << arg;
    EXPECT_EQ(pc::video::segment(pc::video::kColourSegment)[0], 'Z') << "no screen cleared";
    EXPECT_EQ(wn_allocs, 0) << "the library was not started";
  }
}

}  // namespace
