// The configuration file's place and the home directory.
#include "reader/format/config_place.hpp"

#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <optional>

#include "platform/pc/dos.hpp"
#include "reader/format/config_file.hpp"

namespace {

std::string env_or_empty(const char* name) {
  return pc::dos::get_env(name).value_or(std::string());
}

std::string parent_of(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

bool file_exists(const std::string& path) {
  struct stat st {};
  return ::stat(pc::dos::native_path(path).c_str(), &st) == 0;
}

bool user_may_write(const std::string& path) {
  const std::string native = pc::dos::native_path(path);
  if (file_exists(native)) return ::access(native.c_str(), W_OK) == 0;
  return ::access(parent_of(native).c_str(), W_OK | X_OK) == 0;
}

}  // namespace

ConfigSystem this_system() {
  ConfigSystem s;
  s.quillpak_cfg = env_or_empty("QUILLPAK_CFG");
  s.xdg_config_home = env_or_empty("XDG_CONFIG_HOME");
  s.home = home_directory();
  s.exists = file_exists;
  s.may_write = user_may_write;
  return s;
}

std::string user_config_path(const ConfigSystem& system) {
  std::string base;
  if (!system.xdg_config_home.empty() && system.xdg_config_home.front() == '/') {
    base = system.xdg_config_home;
  } else if (!system.home.empty()) {
    base = system.home;
    if (base.back() != '/') base += '/';
    base += ".config";
  } else {
    return {};
  }
  if (base.back() != '/') base += '/';
  return base + "quillpak/" + std::string(kConfigName);
}

ConfigFiles locate_config(std::string_view program_path, const ConfigSystem& system) {
  if (!system.quillpak_cfg.empty()) return {system.quillpak_cfg, system.quillpak_cfg};
  const std::string beside = config_path_beside(program_path);
  if (system.may_write(beside)) return {beside, beside};

  ConfigFiles files;
  files.save = user_config_path(system);
  files.user_file = true;
  if (!files.save.empty() && system.exists(files.save)) {
    files.read = files.save;
  } else if (system.exists(beside)) {
    files.read = beside;
    files.read_only_default = true;
  }
  return files;
}

std::string home_directory() {
  if (std::string home = env_or_empty("HOME"); !home.empty()) return home;
  if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_dir) return pw->pw_dir;
  return {};
}

std::string expand_home(std::string_view path, const std::string& home) {
  if (home.empty() || !path.starts_with("~/")) return std::string(path);
  std::string out = home;
  if (out.back() == '/') out.pop_back();
  out += path.substr(1);
  return out;
}

bool make_parent_directories(const std::string& file_path) {
  const std::string dir = parent_of(pc::dos::native_path(file_path));
  struct stat st {};
  if (::stat(dir.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return true;
    errno = ENOTDIR;
    return false;
  }
  if (errno != ENOENT) return false;
  if (dir != "/" && dir != "." && !make_parent_directories(dir)) return false;
  return ::mkdir(dir.c_str(), 0700) == 0 || errno == EEXIST;
}
