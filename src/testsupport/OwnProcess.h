#pragma once

// A test that uses up or ends something process-wide (a first start, the job
// manager) runs itself again in a process of its own, so that it neither
// depends on nor spoils the tests run before and after it in one process.

#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

namespace testsupport
{

// True in the parent, which has run the current test again alone (with
// `marker` set in its environment) and checked that it passed: the test then
// returns. False in that child, which goes on with the test's body.
inline bool RanInOwnProcess(const char* marker,
                            std::chrono::seconds limit = std::chrono::seconds(120))
{
  if (std::getenv(marker) != nullptr)
    return false;
  const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
  const std::string name = std::string(test->test_suite_name()) + "." + test->name();
  const CTempFolder folder("pemtar-own-process");
  const std::string output = folder.Path("out.txt");
  const int result = RunTool({"env", std::string(marker) + "=1",
                              std::filesystem::read_symlink("/proc/self/exe").string(),
                              "--gtest_filter=" + name},
                             "", output, false, limit);
  const std::string text = ReadFile(output);
  EXPECT_EQ(0, result) << text;
  EXPECT_NE(std::string::npos, text.find("[  PASSED  ] 1 test")) << text;
  return true;
}

} // namespace testsupport
