// Where the options live: the file QUILLPAK_CFG names, the file beside the
// program, or the user's own file; and the home directory that a path
// beginning with "~/" means.
#pragma once
#include <functional>
#include <string>
#include <string_view>

// The file read at start-up and the file the options screen writes.
struct ConfigFiles {
  std::string read;  // empty when there is none to read
  std::string save;  // empty when there is no place (no home directory)
  // The read file is a default the user may only read (an installed copy's
  // file beside the program): it is read without the right to write it.
  bool read_only_default = false;
  // The save goes to the user's own file, whose directory is made on the
  // first save.
  bool user_file = false;
};

// What the lookup needs to know of the system.
struct ConfigSystem {
  std::string quillpak_cfg;     // QUILLPAK_CFG, empty when unset
  std::string xdg_config_home;  // XDG_CONFIG_HOME, empty when unset
  std::string home;             // the home directory, empty when unknown
  std::function<bool(const std::string&)> exists;     // a file is there (a link followed)
  std::function<bool(const std::string&)> may_write;  // the user may write it, or create it
};

// The environment and the user's rights as they are.
ConfigSystem this_system();

// QUILLPAK_CFG when set; else the file beside the program when the user may
// write it or create it; else the user's file, which is read when it exists
// and otherwise the file beside the program in its place.
ConfigFiles locate_config(std::string_view program_path, const ConfigSystem& system);

// The user's file: XDG_CONFIG_HOME/quillpak/quillpak.cfg when that is an
// absolute path, else HOME/.config/quillpak/quillpak.cfg; empty without a
// home directory.
std::string user_config_path(const ConfigSystem& system);

// $HOME when set and not empty, else the home directory of the user's
// password entry; empty when there is neither.
std::string home_directory();

// A path beginning with "~/" with the home directory in place of the "~";
// any other path, or any path when there is no home directory, as it is.
std::string expand_home(std::string_view path, const std::string& home = home_directory());

// Makes the missing directories above a file, each with mode 0700 (only
// the user may look into them); false, errno saying why, when one cannot
// be made.
bool make_parent_directories(const std::string& file_path);
