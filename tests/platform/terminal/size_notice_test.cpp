// The notice of a terminal too small for the screen, wrapped to fit it.
#include "platform/terminal/size_notice.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace {

struct Case {
  const char* name;
  pc::TextSize have;
  std::vector<std::string> lines;
};

void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

const Case kCases[] = {
    {"OneLineWhereItFits", {60, 20}, {"Please make the terminal at least 80 x 24. It is 60 x 20."}},
    {"WrappedAtWordsAndSizesKeptWhole",
     {20, 10},
     {"Please make the", "terminal at least", "80 x 24. It is", "20 x 10."}},
    {"AWordWiderThanTheTerminalIsCut", {5, 20}, {"Pleas", "make", "the", "termi", "at", "least", "80 x ", "It is", "5 x 2"}},
    {"NoMoreLinesThanRows", {20, 2}, {"Please make the", "terminal at least"}},
};

class SizeNoticeTest : public testing::TestWithParam<Case> {};

TEST_P(SizeNoticeTest, LinesFitTheTerminal) {
  const Case& c = GetParam();
  const std::vector<std::string> lines = pc::size_notice_lines({80, 24}, c.have);
  EXPECT_EQ(lines, c.lines);
  for (const std::string& line : lines) EXPECT_LE(static_cast<int>(line.size()), c.have.cols) << line;
}

INSTANTIATE_TEST_SUITE_P(Sizes, SizeNoticeTest, testing::ValuesIn(kCases),
                         [](const testing::TestParamInfo<Case>& p) { return std::string(p.param.name); });

}  // namespace
