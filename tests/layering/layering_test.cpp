// The rooms of the program and which may include which, read from the
// sources. Lowest first: platform/pc; platform/terminal and platform/extract;
// wnlib/device; wnlib and screen; reader/format; reader. A room includes its
// own headers and those of the rooms its rule names, never one above it;
// the terminal is included only by its own room and by the program's main;
// curses and terminfo only in the terminal room, libarchive only in the
// extraction room. reader/format may not exist yet: its rule then has no
// files to hold.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <optional>
#include <regex>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

namespace fs = std::filesystem;

namespace {

struct Room {
  std::string_view path;
  std::vector<std::string_view> may_include;  // besides itself
};

const Room kRooms[] = {
    {"platform/pc", {}},
    {"platform/terminal", {"platform/pc"}},
    {"platform/extract", {"platform/pc"}},
    {"wnlib/device", {"platform/pc"}},
    {"wnlib", {"wnlib/device", "platform/pc"}},
    {"screen", {"platform/pc"}},
    {"reader/format", {"platform/extract", "platform/pc"}},
    {"reader", {"reader/format", "screen", "wnlib", "wnlib/device", "platform/extract", "platform/pc"}},
};

// Single files with more than their room: the program's main starts the
// terminal.
struct Extra {
  std::string_view file, may_include;
};
const Extra kExtras[] = {{"reader/main.cpp", "platform/terminal"}};

// Headers that a room's rule allows but that are still not for it: file
// formats draw nothing, so the console is not theirs.
const Extra kForbidden[] = {{"reader/format", "platform/pc/console.hpp"}};

// Outside libraries, each in the one room that wraps it.
struct Library {
  std::regex header;
  std::string_view room;
};
const Library kLibraries[] = {
    {std::regex(R"(^(n?curses(w)?/.*|n?curses\.h|term\.h|termcap\.h|terminfo\.h)$)"),
     "platform/terminal"},
    {std::regex(R"(^archive(_entry)?\.h$)"), "platform/extract"},
};

// Upward includes there are today, to be removed: the device services
// report errors through the library, use its types and start from its one
// table of defaults. An entry that no longer occurs must go from the list.
const Extra kKnownUpward[] = {
    {"wnlib/device/v_services.cpp", "wnlib/wnlib.hpp"},
    {"wnlib/device/v_services.cpp", "wnlib/wn_defaults.hpp"},
    {"wnlib/device/ms_services.cpp", "wnlib/wn_types.hpp"},
    {"wnlib/device/ms_services.cpp", "wnlib/wn_defaults.hpp"},
};

bool under(std::string_view path, std::string_view dir) {
  return path.size() > dir.size() && path.starts_with(dir) && path[dir.size()] == '/';
}

// The room of a path from the source root: the longest room it lies in.
std::optional<std::string_view> room_of(std::string_view path) {
  std::optional<std::string_view> best;
  for (const Room& r : kRooms) {
    if (under(path, r.path) && (!best || r.path.size() > best->size())) best = r.path;
  }
  return best;
}

// Whether file (a path from the source root) may include header (likewise).
bool may_include(std::string_view file, std::string_view header) {
  const auto from = room_of(file);
  const auto to = room_of(header);
  if (!from || !to) return false;
  for (const Extra& f : kForbidden) {
    if (*from == f.file && header == f.may_include) return false;
  }
  if (*from == *to) return true;
  for (const Room& r : kRooms) {
    if (r.path == *from &&
        std::find(r.may_include.begin(), r.may_include.end(), *to) != r.may_include.end()) {
      return true;
    }
  }
  for (const Extra& e : kExtras) {
    if (file == e.file && *to == e.may_include) return true;
  }
  return false;
}

struct Include {
  std::string file;    // from the source root
  int line;
  std::string header;  // a project header from the source root, or a system header
  bool system;
};

std::string where(const Include& i) {
  return i.file + ":" + std::to_string(i.line) + " includes " + (i.system ? "<" : "\"") + i.header +
         (i.system ? ">" : "\"");
}

const fs::path& root() {
  static const fs::path path = QUILLPAK_SOURCE_DIR;
  return path;
}

// Every #include of the rooms' sources; quoted names are taken from the
// source root, or beside the file when they are not found there.
const std::vector<Include>& includes() {
  static const std::vector<Include> all = [] {
    std::vector<Include> out;
    const std::regex directive(R"(^\s*#\s*include\s*([<"])([^>"]+)[>"])");
    for (std::string_view top : {"platform", "wnlib", "screen", "reader"}) {
      for (const auto& e : fs::recursive_directory_iterator(root() / top)) {
        const std::string ext = e.path().extension().string();
        if (!e.is_regular_file() || (ext != ".cpp" && ext != ".hpp" && ext != ".h")) continue;
        const std::string file = fs::relative(e.path(), root()).generic_string();
        std::ifstream in(e.path());
        std::string text;
        for (int line = 1; std::getline(in, text); ++line) {
          std::smatch m;
          if (!std::regex_search(text, m, directive)) continue;
          Include inc{file, line, m[2].str(), m[1] == "<"};
          if (!inc.system && !fs::exists(root() / inc.header)) {
            inc.header = (fs::path(file).parent_path() / inc.header).lexically_normal().generic_string();
          }
          out.push_back(inc);
        }
      }
    }
    std::sort(out.begin(), out.end(), [](const Include& a, const Include& b) {
      return std::tie(a.file, a.line) < std::tie(b.file, b.line);
    });
    return out;
  }();
  return all;
}

bool known_upward(const Include& i) {
  return std::any_of(std::begin(kKnownUpward), std::end(kKnownUpward),
                     [&](const Extra& k) { return i.file == k.file && i.header == k.may_include; });
}

std::string joined(const std::vector<std::string>& lines) {
  std::string s;
  for (const std::string& l : lines) s += "\n  " + l;
  return s;
}

TEST(Layering, TheRulesTellLowerFromHigher) {
  struct Case {
    std::string_view file, header;
    bool allowed;
  } const cases[] = {
      {"platform/pc/video.cpp", "platform/pc/video.hpp", true},
      {"platform/pc/video.cpp", "platform/terminal/terminal.hpp", false},
      {"platform/pc/file.cpp", "platform/extract/extract.hpp", false},
      {"platform/terminal/terminal.cpp", "platform/pc/video.hpp", true},
      {"platform/terminal/terminal.cpp", "platform/extract/extract.hpp", false},
      {"platform/extract/extract.cpp", "platform/terminal/terminal.hpp", false},
      {"wnlib/device/v_services.cpp", "platform/pc/video.hpp", true},
      {"wnlib/device/v_services.cpp", "wnlib/wnlib.hpp", false},
      {"wnlib/wn_show.cpp", "wnlib/device/v_services.hpp", true},
      {"wnlib/wn_show.cpp", "platform/terminal/terminal.hpp", false},
      {"wnlib/wn_show.cpp", "platform/extract/extract.hpp", false},
      {"wnlib/wn_show.cpp", "screen/screen.hpp", false},
      {"screen/screen.cpp", "wnlib/wnlib.hpp", false},
      {"reader/format/msg_header.cpp", "platform/pc/file.hpp", true},
      {"reader/format/msg_header.cpp", "platform/pc/console.hpp", false},
      {"reader/format/msg_header.cpp", "screen/screen.hpp", false},
      {"reader/format/msg_header.cpp", "wnlib/wnlib.hpp", false},
      {"reader/format/msg_header.cpp", "reader/app.hpp", false},
      {"reader/app.cpp", "reader/format/msg_header.hpp", true},
      {"reader/app.cpp", "wnlib/wnlib.hpp", true},
      {"reader/app.cpp", "platform/pc/console.hpp", true},
      {"reader/app.cpp", "platform/terminal/terminal.hpp", false},
      {"reader/main.cpp", "platform/terminal/terminal.hpp", true},
      {"reader/app.cpp", "tools/packet/packet_builder.hpp", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(may_include(c.file, c.header), c.allowed) << c.file << " -> " << c.header;
  }
}

TEST(Layering, EachRoomIncludesOnlyItselfAndTheRoomsItsRuleNames) {
  std::size_t project = 0;
  std::vector<std::string> wrong;
  for (const Include& i : includes()) {
    if (i.system) continue;
    ++project;
    if (!may_include(i.file, i.header) && !known_upward(i)) wrong.push_back(where(i));
  }
  EXPECT_GT(project, 100u) << "the sources were not found under " << root();
  EXPECT_TRUE(wrong.empty()) << "includes against the layering:" << joined(wrong);
}

TEST(Layering, OutsideLibrariesOnlyInTheirRoom) {
  std::vector<std::string> wrong;
  for (const Include& i : includes()) {
    if (!i.system) continue;
    for (const Library& lib : kLibraries) {
      if (std::regex_match(i.header, lib.header) && room_of(i.file) != lib.room) {
        wrong.push_back(where(i) + " (only " + std::string(lib.room) + ")");
      }
    }
  }
  EXPECT_TRUE(wrong.empty()) << joined(wrong);
}

TEST(Layering, TheKnownUpwardIncludesStillOccur) {
  for (const Extra& k : kKnownUpward) {
    const bool found = std::any_of(includes().begin(), includes().end(), [&](const Include& i) {
      return i.file == k.file && i.header == k.may_include;
    });
    EXPECT_TRUE(found) << k.file << " no longer includes " << k.may_include
                       << ": take it off kKnownUpward";
  }
}

}  // namespace
