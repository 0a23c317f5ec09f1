// A step that runs long without waiting for input: what the program painted
// before it reaches the terminal while it works, and a short step sends
// nothing early.
#include <gtest/gtest.h>

#include <string>

#include "probe_session.hpp"

namespace e2e {
namespace {

constexpr const char* kCtrlW = "\x17";

// The bytes sent from Ctrl+W until FINISHED shows.
std::string bytes_of_a_step(int work_ms) {
  ProbeSession probe({}, {"--work", std::to_string(work_ms)});
  EXPECT_TRUE(probe.ready());
  probe.term().pump(50);
  probe.term().mark();
  probe.term().send(kCtrlW);
  EXPECT_TRUE(probe.term().wait_for_text("FINISHED")) << probe.screen().text();
  return probe.term().output_since_mark();
}

TEST(ProbeProgress, WhatALongStepPaintsIsSentWhileItWorks) {
  const std::string out = bytes_of_a_step(300);
  const std::size_t working = out.find("WORKING");
  ASSERT_NE(working, std::string::npos) << testing::PrintToString(out);
  EXPECT_LT(working, out.find("FINISHED")) << testing::PrintToString(out);
}

TEST(ProbeProgress, AShortStepSendsOnlyItsEnd) {
  const std::string out = bytes_of_a_step(0);
  EXPECT_EQ(out.find("WORKING"), std::string::npos) << testing::PrintToString(out);
}

}  // namespace
}  // namespace e2e
