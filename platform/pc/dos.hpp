// DOS services over POSIX: directory search with DOS wild cards, file stamps,
// delete, the program's path, the environment, delay and clear screen.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct stat;

namespace pc::dos {

// Does a file name match a DOS wild-card pattern (* and ?, any case)?
bool wildcard_match(std::string_view pattern, std::string_view name);

// Find first / find next: plain files only, one scan sorted by name without
// regard to case, so that every search of the same directory sees the same
// list. The pattern may
// begin with a directory ("C:\\PACKETS\\*.qz*", "dir/*.qz*").
class FileSearch {
 public:
  bool first(std::string_view pattern);  // false when nothing matches
  bool next();                           // false at the end
  const std::string& name() const;       // the match's file name
 private:
  std::vector<std::string> names_;
  std::size_t index_ = 0;
};

// A file's last-modification stamp in local time.
struct Stamp {
  int year, month, day, hour, minute, second;
};
std::optional<Stamp> file_stamp(int fd);
std::optional<Stamp> file_stamp(const std::string& path);
// The stamp of a file whose status is at hand.
std::optional<Stamp> file_stamp(const struct stat& st);

// Native path for a DOS-style one: a backslash is a separator too.
std::string native_path(std::string_view dos_path);

bool remove_file(const std::string& path);  // false when it was not there

// The program's own full path (set from argv[0] / /proc/self/exe by main).
void set_program_path(std::string path);
const std::string& program_path();

// Environment.
std::optional<std::string> get_env(const std::string& name);
void put_env(std::string_view assignment);  // "NAME=value"

// Pause (headless: time is recorded, not spent).
void delay(int ms);

// The command interpreter's CLS: blank video memory (attribute 0x07), cursor
// home. No child is run.
void cls();

}  // namespace pc::dos
