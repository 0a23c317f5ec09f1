// A terminal that cannot show the screen: the program says why on stderr in
// one line, ends with status 2 and sends nothing to the terminal.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "support/programs.hpp"
#include "support/pty_terminal.hpp"

namespace {

namespace fs = std::filesystem;
using testing_pc::PtyTerminal;

struct Case {
  const char* name;
  std::vector<std::string> env;  // on top of TERM=xterm-256color
  const char* line;              // what stderr says
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"Dumb",
     {"TERM=dumb"},
     "quillpak: the terminal type \"dumb\" cannot move the cursor (its terminfo entry has no cup), so the "
     "screen cannot be shown\n"},
    {"Unset",
     {"TERM"},
     "quillpak: TERM is not set, so the terminal's type is unknown and the screen cannot be shown (set TERM, "
     "for example TERM=xterm-256color)\n"},
};

class TerminalRefusal : public testing::TestWithParam<Case> {};

TEST_P(TerminalRefusal, StatusTwoTheReasonAndNoByteOnTheTerminal) {
  const fs::path err = fs::temp_directory_path() / ("quillpak-refusal-" + std::to_string(::getpid()));
  PtyTerminal::Options o;
  o.env = GetParam().env;
  // stderr to a file, so that the terminal shows only what goes to stdout.
  PtyTerminal t({"/bin/sh", "-c", "exec \"$0\" 2>\"$1\"", testing_pc::quillpak_path(), err.string()},
                o);
  const auto status = t.wait_exit();
  ASSERT_TRUE(status.has_value());
  EXPECT_TRUE(WIFEXITED(*status) && WEXITSTATUS(*status) == 2) << *status;
  EXPECT_EQ(t.output_since_mark(), "") << "nothing sent to the terminal";
  std::ifstream in(err);
  std::stringstream ss;
  ss << in.rdbuf();
  EXPECT_EQ(ss.str(), GetParam().line);
  fs::remove(err);
}

INSTANTIATE_TEST_SUITE_P(Terminals, TerminalRefusal, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
