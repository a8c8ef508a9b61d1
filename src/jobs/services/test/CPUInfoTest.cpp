/*
 * Checks CCPUInfo against small made-up proc and sys trees, then against the running machine. A
 * tree is written first and the object built on its roots. Processor blocks are expected to be
 * known from construction, while clock and load are read again on later calls, so tests rewrite
 * files under a living object. Load is a difference between two readings of proc/stat and is
 * cached, hence the sleeps of 550 ms. The feature test needs no tree, as it feeds CPUID register
 * values straight to a static function.
 */
#include "jobs/services/CPUInfo.h"
#include "jobs/services/test/TempTree.h"

#include <chrono>
#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <unistd.h>

#include <gtest/gtest.h>

using namespace std::chrono_literals;

namespace
{

// Processor 1 comes before processor 0, the spacing is uneven and the last block is no processor.
// The answers must be ordered by number, trimmed, with inner runs of blanks reduced to one.
const char* const FakeCpuinfo = "processor\t: 1\n"
                                "vendor_id\t: FakeVendor\n"
                                "model name\t: Second\n"
                                "cpu MHz\t\t: 1200.500\n"
                                "\n"
                                "processor\t: 0\n"
                                "vendor_id\t:  FakeVendor  \n"
                                "model name\t:  Fake\t  CPU   @ 2.0GHz \n"
                                "cpu MHz\t\t: 2000.000\n"
                                "flags\t\t: fpu sse sse2\n"
                                "\n"
                                "Hardware\t: not a processor\n";

TEST(CPUInfoTest, ReadsCoresModelCountAndClockFromTheTree)
{
  jobs_test::TempTree tree;
  tree.Write("proc/cpuinfo", FakeCpuinfo);
  // Means 2 + 1 = 3 processors, one more than cpuinfo describes, which shows that the count comes
  // from this list.
  tree.Write("sys/devices/system/cpu/online", "0-1,3\n");
  CCPUInfo cpu(tree.Roots());

  EXPECT_EQ("Fake CPU @ 2.0GHz", cpu.GetCPUModel());
  EXPECT_EQ(3, cpu.GetCPUCount());
  ASSERT_EQ(0, cpu.GetCoreInfo(0).id);
  EXPECT_EQ("FakeVendor", cpu.GetCoreInfo(0).vendor);
  EXPECT_EQ(1, cpu.GetCoreInfo(1).id);
  EXPECT_EQ("Second", cpu.GetCoreInfo(1).model);
  // Two blocks were read, so position 2 yields an empty core instead of reading past the end.
  EXPECT_TRUE(cpu.GetCoreInfo(2).model.empty()) << "unknown position";

  // Without a cpufreq file, the clock /proc/cpuinfo gave the first core.
  EXPECT_FLOAT_EQ(2000.0f, cpu.GetCPUFrequency());
  // The file holds kHz: 1800000 becomes 1800 MHz. It appears after construction and still counts,
  // so the clock is looked up on each call.
  tree.Write("sys/devices/system/cpu/cpu0/cpufreq/scaling_cur_freq", "1800000\n");
  EXPECT_FLOAT_EQ(1800.0f, cpu.GetCPUFrequency());
}

TEST(CPUInfoTest, AnEmptyTreeGivesTheUnknownAnswers)
{
  jobs_test::TempTree tree;
  CCPUInfo cpu(tree.Roots());
  EXPECT_EQ("Unknown", cpu.GetCPUModel());
  EXPECT_EQ(0, cpu.GetCPUCount());
  EXPECT_EQ(0.0f, cpu.GetCPUFrequency());
  EXPECT_EQ(0, cpu.GetUsedPercentage());
  EXPECT_EQ("", cpu.GetCoresUsageString());
  EXPECT_EQ(0, cpu.GetCoreInfo(0).id);

  // A processor without a model or a number: "Unknown", and its position.
  tree.Write("proc/cpuinfo", "processor\t: x\n\nprocessor\t: x\n");
  CCPUInfo unnamed(tree.Roots());
  EXPECT_EQ("Unknown", unnamed.GetCPUModel());
  // The number "x" is unusable, so the second block takes its position, 1, as its id.
  EXPECT_EQ(1, unnamed.GetCoreInfo(1).id);
  // With no online list, the processor blocks are counted instead.
  EXPECT_EQ(2, unnamed.GetCPUCount());
}

TEST(CPUInfoTest, LoadsAreCachedForHalfASecond)
{
  jobs_test::TempTree tree;
  tree.Write("proc/cpuinfo", FakeCpuinfo);
  tree.Write("proc/stat", "cpu  100 0 100 800 0 0 0 0 0 0\n"
                          "cpu0 50 0 50 400 0 0 0 0 0 0\n"
                          "cpu1 50 0 50 400 0 0 0 0 0 0\n"
                          "intr 1 2 3\n");
  CCPUInfo cpu(tree.Roots());
  // A single reading has nothing to be compared with, so the load is 0.
  EXPECT_EQ(0, cpu.GetUsedPercentage());

  // Busy 300 of 400 ticks in all; 50 of 100 on cpu0 and 5 of 100 on cpu1,
  // with interrupt time counted as busy.
  tree.Write("proc/stat", "cpu  300 50 150 900 0 0 0 0 0 0\n"
                          "cpu0 80 0 50 450 0 10 10 0 0 0\n"
                          "cpu1 55 0 50 495 0 0 0 0 0 0\n");
  // Longer than the 500 ms for which a reading is reused. The total then moves from 1000 to 1400
  // ticks and idle from 800 to 900, so (400 - 100) / 400 gives 75.
  std::this_thread::sleep_for(550ms);
  EXPECT_EQ(75, cpu.GetUsedPercentage());
  EXPECT_EQ("CPU0:  50% CPU1: 5.0%", cpu.GetCoresUsageString());

  // Taken into account, this would add 4100 ticks, all idle, and give 0; the unchanged 75 proves
  // the cached value was used.
  tree.Write("proc/stat", "cpu  300 50 150 5000 0 0 0 0 0 0\n");
  EXPECT_EQ(75, cpu.GetUsedPercentage()) << "within 500 ms";
}

TEST(CPUInfoTest, FeaturesFromCpuidLeaves)
{
  constexpr uint32_t ext = 0x80000001u;
  struct Case
  {
    // In order: highest basic leaf, ECX and EDX of leaf 1, highest extended leaf, EDX of leaf
    // 0x80000001. A register counts only if the highest leaf reaches it, so 0x80000000 in the
    // fourth place voids the fifth.
    CCPUInfo::CpuidLeaves leaves;
    unsigned int features;
  };
  const Case cases[] = {
      // Leaf 1 is not read when leaf 0 does not reach it.
      {{0, 0xFFFFFFFF, 0xFFFFFFFF, 0, 0}, 0},
      // SSE alone implies the MMX extensions.
      {{1, 0, 1u << 25, 0, 0}, CPU_FEATURE_SSE | CPU_FEATURE_MMX2},
      // No extended leaf: the basic features still count.
      {{1, (1u << 0) | (1u << 9) | (1u << 19) | (1u << 20), (1u << 23) | (1u << 26), 0, 0xFFFFFFFF},
       CPU_FEATURE_SSE3 | CPU_FEATURE_SSSE3 | CPU_FEATURE_SSE4 | CPU_FEATURE_SSE42 |
           CPU_FEATURE_MMX | CPU_FEATURE_SSE2},
      {{0, 0, 0, 0x80000000u, 0xFFFFFFFF}, 0},
      {{0, 0, 0, ext, (1u << 23) | (1u << 22) | (1u << 31) | (1u << 30)},
       CPU_FEATURE_MMX | CPU_FEATURE_MMX2 | CPU_FEATURE_3DNOW | CPU_FEATURE_3DNOWEXT},
      {{1, 0xFFFFFFFF, 0xFFFFFFFF, ext, 0xFFFFFFFF}, 0x3FF},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.features, CCPUInfo::FeaturesFromCpuid(c.leaves));
}

TEST(CPUInfoTest, ThisMachine)
{
  CCPUInfo cpu;
  EXPECT_EQ(sysconf(_SC_NPROCESSORS_ONLN), cpu.GetCPUCount());
  EXPECT_FALSE(cpu.GetCPUModel().empty());
  // GetCPUModel puts "Unknown" in place of an empty name, while GetCoreInfo returns it empty.
  EXPECT_EQ(cpu.GetCoreInfo(0).model.empty() ? "Unknown" : cpu.GetCoreInfo(0).model,
            cpu.GetCPUModel());
  std::this_thread::sleep_for(550ms);
  const int used = cpu.GetUsedPercentage();
  EXPECT_GE(used, 0);
  EXPECT_LE(used, 100);
  EXPECT_FALSE(cpu.GetCoresUsageString().empty());
  std::cout << "CPU: " << cpu.GetCPUModel() << ", " << cpu.GetCPUCount() << " processors, "
            << cpu.GetCPUFrequency() << " MHz, " << used << "% used, features 0x" << std::hex
            << cpu.GetCPUFeatures() << std::dec << "\n";

#if defined(__x86_64__)
  EXPECT_GT(cpu.GetCPUFrequency(), 0.0f);
  // CPUID and the kernel's flags agree.
  std::ifstream in("/proc/cpuinfo");
  std::string line;
  std::set<std::string> flags;
  while (std::getline(in, line))
  {
    // The first flags line is enough; the loop ends there.
    if (line.rfind("flags", 0) != 0)
      continue;
    std::istringstream words(line.substr(line.find(':') + 1));
    for (std::string word; words >> word;)
      flags.insert(word);
    break;
  }
  // The kernel's names differ in places from the constants: "pni" is its word for SSE3.
  const struct
  {
    const char* flag;
    unsigned int feature;
  } known[] = {{"mmx", CPU_FEATURE_MMX},          {"sse", CPU_FEATURE_SSE},
               {"sse2", CPU_FEATURE_SSE2},        {"pni", CPU_FEATURE_SSE3},
               {"ssse3", CPU_FEATURE_SSSE3},      {"sse4_1", CPU_FEATURE_SSE4},
               {"sse4_2", CPU_FEATURE_SSE42},     {"3dnow", CPU_FEATURE_3DNOW},
               {"3dnowext", CPU_FEATURE_3DNOWEXT}};
  // Works in both directions: a flag the kernel lacks must be absent from the features too.
  for (const auto& k : known)
    EXPECT_EQ(flags.count(k.flag) == 1, (cpu.GetCPUFeatures() & k.feature) != 0) << k.flag;
  // SSE2 belongs to every x86-64 processor, so this fails if detection and flags were both empty
  // and merely agreed.
  EXPECT_TRUE(cpu.GetCPUFeatures() & CPU_FEATURE_SSE2);
#endif
}

} // namespace
