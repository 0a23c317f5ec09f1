// The notice texts after an extraction: one refused entry as it always was,
// several named together by reason within the box, the rest counted.
#include "reader/format/refusal_notice.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Lines = std::vector<std::string>;

TEST(SkippedLines, EntriesByReasonWithinTheBox) {
  const std::string long_name(60, 'x');
  std::vector<std::string> many;
  for (int i = 0; i < 30; ++i) many.push_back("file" + std::to_string(i) + ".dat (damaged)");
  struct Case {
    const char* label;
    std::vector<std::string> refused;
    Lines lines;
  } cases[] = {
      {"none", {}, {}},
      {"one", {"q.cfg (protected name)"}, {"PACKET ENTRY SKIPPED: q.cfg (protected name)"}},
      {"one with a long name",
       {long_name + " (symbolic link)"},
       {"PACKET ENTRY SKIPPED: " + std::string(35, 'x') + "... (symbolic link)"}},
      {"one reason",
       {"MAIL.rsp (protected name)", "message.001 (protected name)"},
       {"PACKET ENTRIES SKIPPED (2):", "MAIL.rsp, message.001 (protected name)"}},
      {"reasons in the order of their first entries",
       {"q.cfg (protected name)", ".bashrc (name begins with a dot)", "OTHER.QZ1 (protected name)",
        "bulletin.txt (damaged)"},
       {"PACKET ENTRIES SKIPPED (4):",
        "q.cfg, OTHER.QZ1 (protected name); .bashrc (name begins with a dot);",
        "bulletin.txt (damaged)"}},
      {"no reason given", {"a", "b (x)"}, {"PACKET ENTRIES SKIPPED (2):", "a; b (x)"}},
      {"more than two lines hold",
       many,
       {"PACKET ENTRIES SKIPPED (30):",
        "file0.dat, file1.dat, file2.dat, file3.dat, file4.dat, file5.dat, file6.dat,",
        "file7.dat, file8.dat, file9.dat, file10.dat, file11.dat, and 18 more"}},
  };
  for (const Case& c : cases) {
    const Lines lines = skipped_lines(c.refused);
    EXPECT_EQ(lines, c.lines) << c.label;
    for (const std::string& l : lines) EXPECT_LE(l.size(), kNoticeColumns) << c.label << ": " << l;
  }
}

TEST(SkippedLines, NamesTooLongForALineAreShortened) {
  const std::vector<std::string> refused = {std::string(100, 'a') + " (damaged)",
                                            std::string(100, 'b') + " (damaged)"};
  const Lines lines = skipped_lines(refused);
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], std::string(17, 'a') + "..." + std::string(18, 'a') + ",");
  EXPECT_EQ(lines[2], std::string(17, 'b') + "..." + std::string(18, 'b') + " (damaged)");
}

TEST(Fitted, TheReasonStaysAtTheEnd) {
  EXPECT_EQ(fitted("short (why)", 53), "short (why)");
  EXPECT_EQ(fitted(std::string(60, 'n') + " (why)", 20), std::string(11, 'n') + "... (why)");
  EXPECT_EQ(fitted(std::string(60, 'n'), 20), std::string(20, 'n')) << "no reason: cut";
}

}  // namespace
