// Where the options are read and saved, the user's own file, and the home
// directory that "~/" means.
#include "reader/format/config_place.hpp"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "reader/format/packet_names.hpp"
#include "support/env_guard.hpp"
#include "support/files.hpp"
#include "support/scratch_dir.hpp"

namespace fs = std::filesystem;

namespace {

// A system of files that exist and files the user may write (or create).
ConfigSystem system_of(std::set<std::string> existing, std::set<std::string> writable) {
  ConfigSystem s;
  s.home = "/home/ann";
  s.exists = [existing](const std::string& p) { return existing.count(p) > 0; };
  s.may_write = [writable](const std::string& p) { return writable.count(p) > 0; };
  return s;
}

TEST(LocateConfig, ReadAndSavePlaces) {
  const std::string beside = "/usr/bin/quillpak.cfg";
  const std::string user = "/home/ann/.config/quillpak/quillpak.cfg";
  struct Case {
    const char* what;
    std::string quillpak_cfg;
    std::set<std::string> existing, writable;
    ConfigFiles expected;
  } cases[] = {
      {"QUILLPAK_CFG wins", "/tmp/mine.cfg", {beside, user}, {beside}, {"/tmp/mine.cfg", "/tmp/mine.cfg"}},
      {"a file beside the program the user may write", "", {beside, user}, {beside}, {beside, beside}},
      {"one the user may create there", "", {}, {beside}, {beside, beside}},
      {"an installed default is read, saves go to the user's file", "", {beside}, {},
       {beside, user, true, true}},
      {"the user's file once it is there", "", {beside, user}, {}, {user, user, false, true}},
      {"nothing yet to read", "", {}, {}, {"", user, false, true}},
  };
  for (const Case& c : cases) {
    ConfigSystem s = system_of(c.existing, c.writable);
    s.quillpak_cfg = c.quillpak_cfg;
    const ConfigFiles got = locate_config("/usr/bin/quillpak", s);
    EXPECT_EQ(got.read, c.expected.read) << c.what;
    EXPECT_EQ(got.save, c.expected.save) << c.what;
    EXPECT_EQ(got.read_only_default, c.expected.read_only_default) << c.what;
    EXPECT_EQ(got.user_file, c.expected.user_file) << c.what;
  }
}

TEST(LocateConfig, TheUsersFile) {
  struct Case {
    const char* what;
    std::string xdg, home, path;
  } cases[] = {
      {"under ~/.config", "", "/home/ann", "/home/ann/.config/quillpak/quillpak.cfg"},
      {"a home with its separator", "", "/home/ann/", "/home/ann/.config/quillpak/quillpak.cfg"},
      {"XDG_CONFIG_HOME", "/cfg", "/home/ann", "/cfg/quillpak/quillpak.cfg"},
      {"XDG_CONFIG_HOME with its separator", "/cfg/", "/home/ann", "/cfg/quillpak/quillpak.cfg"},
      {"a relative XDG_CONFIG_HOME is ignored", "cfg", "/home/ann",
       "/home/ann/.config/quillpak/quillpak.cfg"},
      {"no home", "", "", ""},
  };
  for (const Case& c : cases) {
    ConfigSystem s = system_of({}, {});
    s.xdg_config_home = c.xdg;
    s.home = c.home;
    EXPECT_EQ(user_config_path(s), c.path) << c.what;
  }
}

TEST(LocateConfig, ThisSystemAsItIs) {
  const testing_pc::ScratchDir dir{"qp-place"};
  const testing_pc::EnvGuard cfg("QUILLPAK_CFG", std::nullopt);
  const testing_pc::EnvGuard xdg("XDG_CONFIG_HOME", (dir / "xdg").string());
  const testing_pc::EnvGuard home("HOME", (dir / "home").string());
  const ConfigSystem s = this_system();
  EXPECT_EQ(s.quillpak_cfg, "");
  EXPECT_EQ(s.home, (dir / "home").string());
  // A directory we may write: the file beside the program may be created.
  const std::string beside = (dir / "quillpak.cfg").string();
  EXPECT_FALSE(s.exists(beside));
  EXPECT_TRUE(s.may_write(beside));
  EXPECT_EQ(locate_config((dir / "quillpak").string(), s).save, beside);
  testing_pc::write_file(beside, "x\n");
  EXPECT_TRUE(s.exists(beside));
  EXPECT_FALSE(s.may_write((dir / "no-dir" / "quillpak.cfg").string()));
}

TEST(HomeDirectory, TildeSlashIsTheHome) {
  struct Case {
    std::string path, home, expanded;
  } cases[] = {
      {"~/packets/", "/home/ann", "/home/ann/packets/"},
      {"~/", "/home/ann/", "/home/ann/"},
      {"~/x", "/", "/x"},
      {"~", "/home/ann", "~"},
      {"~ann/packets/", "/home/ann", "~ann/packets/"},
      {"/abs/~/x", "/home/ann", "/abs/~/x"},
      {"~/packets/", "", "~/packets/"},
      {"", "/home/ann", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(expand_home(c.path, c.home), c.expanded) << c.path;
}

TEST(HomeDirectory, ThePacketDirectory) {
  const testing_pc::EnvGuard home("HOME", "/home/ann");
  EXPECT_EQ(home_directory(), "/home/ann");
  EXPECT_EQ(packet_directory("~/packets\n"), "/home/ann/packets/");
  EXPECT_EQ(packet_directory("~/\r"), "/home/ann/");
  EXPECT_EQ(packet_directory("pk/\n"), "pk/");
}

TEST(MakeParentDirectories, OnlyTheUserMayLookIn) {
  const testing_pc::ScratchDir dir{"qp-mkdir"};
  const fs::path file = dir / "home" / ".config" / "quillpak" / "quillpak.cfg";
  const mode_t saved = ::umask(0);
  const bool made = make_parent_directories(file.string());
  ::umask(saved);
  ASSERT_TRUE(made);
  for (const fs::path& d : {dir / "home", dir / "home" / ".config", file.parent_path()}) {
    struct stat st {};
    ASSERT_EQ(::stat(d.c_str(), &st), 0) << d;
    EXPECT_EQ(st.st_mode & 07777, 0700u) << d;
  }
  EXPECT_FALSE(fs::exists(file)) << "the file itself is not made";
  EXPECT_TRUE(make_parent_directories(file.string())) << "already there";

  testing_pc::write_file(dir / "plain", "x");
  EXPECT_FALSE(make_parent_directories((dir / "plain" / "sub" / "quillpak.cfg").string()));
  EXPECT_EQ(errno, ENOTDIR);
}

}  // namespace
