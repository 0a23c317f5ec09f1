// Terminals that cannot show the screen are refused with the reason.
#include "platform/terminal/term_check.hpp"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <ostream>
#include <string>

namespace {

struct Case {
  const char* name;
  const char* term;      // null: TERM unset
  const char* because;   // in the reason; null: the terminal will do
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"Unset", nullptr, "TERM is not set"},
    {"Empty", "", "TERM is not set"},
    {"Dumb", "dumb", "\"dumb\" cannot move the cursor"},
    {"Xterm", "xterm-256color", nullptr},
    {"Vt100", "vt100", nullptr},
    {"UnknownToTerminfoIsTakenForXterm", "no-such-terminal-type", nullptr},
};

std::optional<std::string> why_unusable(const char* term) {
  const int fd = ::open("/dev/null", O_WRONLY);
  std::optional<std::string> why = pc::why_terminal_unusable(term, fd);
  ::close(fd);
  return why;
}

class TermCheckTest : public testing::TestWithParam<Case> {};

TEST_P(TermCheckTest, Reason) {
  const Case& c = GetParam();
  const std::optional<std::string> why = why_unusable(c.term);
  if (c.because == nullptr) {
    EXPECT_FALSE(why.has_value()) << *why;
  } else {
    ASSERT_TRUE(why.has_value());
    EXPECT_NE(why->find(c.because), std::string::npos) << *why;
    EXPECT_EQ(why->find('\n'), std::string::npos) << "one line";
  }
}

INSTANTIATE_TEST_SUITE_P(Types, TermCheckTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

// An entry of our own that can do everything but place the cursor.
TEST(TermCheck, AnEntryWithoutCursorAddressingIsRefused) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("quillpak-terminfo-" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path source = dir / "nocup.src";
  std::ofstream(source) << "nocup|a screen without cursor addressing,\n"
                           "\tam, cols#80, lines#24, colors#8,\n"
                           "\tbel=^G, clear=\\E[H\\E[2J, cr=\\r, cud1=\\n, ind=\\n,\n";
  const std::string tic = "tic -o '" + dir.string() + "' '" + source.string() + "' 2>/dev/null";
  ASSERT_EQ(std::system(tic.c_str()), 0) << tic;
  ::setenv("TERMINFO", dir.c_str(), 1);
  const std::optional<std::string> why = why_unusable("nocup");
  ::unsetenv("TERMINFO");
  fs::remove_all(dir);
  ASSERT_TRUE(why.has_value());
  EXPECT_NE(why->find("\"nocup\" cannot move the cursor (its terminfo entry has no cup)"), std::string::npos) << *why;
}

}  // namespace
