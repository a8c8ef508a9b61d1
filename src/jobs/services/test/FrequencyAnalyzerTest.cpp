#include "jobs/services/FrequencyAnalyzer.h"
#include "testsupport/TempFolder.h"
#include "testsupport/ToolRunner.h"

#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numbers>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace
{

constexpr int Frames = 256;

// numpy's rfft of each channel, scaled and windowed as the analyser does,
// in double precision.
const char* const Reference = R"(
import sys, numpy as np
n = int(sys.argv[2]); windowed = sys.argv[3] == "1"
x = np.fromfile(sys.argv[1], dtype="<f4").astype(np.float64).reshape(-1, 2)
out = []
for block in x.reshape(-1, n, 2):
    l, r = block[:, 0], block[:, 1]
    w = 1.0
    if windowed:
        h = 0.5 * (1 - np.cos(2 * np.pi * np.arange(n) / (n - 1)))
        l, r, w = l * h, r * h, np.sqrt(8.0 / 3.0)
    L = np.abs(np.fft.rfft(l))[: n // 2] * 2 / n * w
    R = np.abs(np.fft.rfft(r))[: n // 2] * 2 / n * w
    out.append(np.column_stack([L, R]).reshape(-1))
print(" ".join("%.9g" % v for v in np.concatenate(out)))
)";

TEST(FrequencyAnalyzerTest, RandomBlocksMatchNumpy)
{
  if (!testsupport::HaveTool("/usr/bin/python3"))
    GTEST_SKIP() << "python3 with numpy is needed for the reference";
  const int blocks = 4;
  std::mt19937 random(74);
  std::uniform_real_distribution<float> sample(-1.0f, 1.0f);
  std::vector<float> input(static_cast<size_t>(blocks * Frames * 2));
  for (float& value : input)
    value = sample(random);

  testsupport::CTempFolder scratch("pemtar-frequencies");
  const std::string samples = scratch.Path("samples.f32");
  const std::string script = scratch.Path("reference.py");
  std::ofstream(samples, std::ios::binary)
      .write(reinterpret_cast<const char*>(input.data()),
             static_cast<std::streamsize>(input.size() * sizeof(float)));
  std::ofstream(script) << Reference;

  for (const bool windowed : {false, true})
  {
    std::string text;
    ASSERT_EQ(0, testsupport::RunToolForOutput({"/usr/bin/python3", script, samples,
                                                std::to_string(Frames), windowed ? "1" : "0"},
                                               text));
    std::istringstream values(text);
    CFrequencyAnalyzer analyzer(Frames, windowed);
    std::vector<float> output(Frames);
    double worst = 0.0;
    for (int block = 0; block < blocks; ++block)
    {
      analyzer.Calculate(input.data() + block * Frames * 2, output.data());
      for (int i = 0; i < Frames; ++i)
      {
        double expected = 0.0;
        ASSERT_TRUE(values >> expected) << "reference too short";
        // Relative to the block's scale, so bins near zero do not blow up.
        worst = std::max(worst, std::abs(output[static_cast<size_t>(i)] - expected) /
                                    std::max(std::abs(expected), 1e-2));
      }
    }
    EXPECT_LT(worst, 1e-4) << (windowed ? "windowed" : "plain");
  }
}

TEST(FrequencyAnalyzerTest, SilenceSineAndConstant)
{
  CFrequencyAnalyzer analyzer(Frames, false);
  std::vector<float> input(Frames * 2, 0.0f);
  std::vector<float> output(Frames, -1.0f);
  analyzer.Calculate(input.data(), output.data());
  for (float value : output)
    EXPECT_EQ(0.0f, value);

  // A full-scale left sine at bin 5.
  const int bin = 5;
  for (int i = 0; i < Frames; ++i)
    input[static_cast<size_t>(2 * i)] = static_cast<float>(
        std::sin(2.0 * std::numbers::pi * bin * i / Frames));
  analyzer.Calculate(input.data(), output.data());
  EXPECT_NEAR(1.0f, output[2 * bin], 1e-5);
  for (int k = 0; k < Frames / 2; ++k)
  {
    EXPECT_NEAR(0.0f, output[static_cast<size_t>(2 * k + 1)], 1e-6) << k;
    if (k != bin)
    {
      EXPECT_NEAR(0.0f, output[static_cast<size_t>(2 * k)], 1e-5) << k;
    }
  }

  // A constant left signal: twice its size in bin 0, nothing elsewhere.
  for (int i = 0; i < Frames; ++i)
    input[static_cast<size_t>(2 * i)] = -0.25f;
  analyzer.Calculate(input.data(), output.data());
  EXPECT_NEAR(0.5f, output[0], 1e-6);
  for (int k = 1; k < Frames / 2; ++k)
    EXPECT_NEAR(0.0f, output[static_cast<size_t>(2 * k)], 1e-6) << k;
}

// An odd or tiny block has no real transform; it must not crash on its
// missing plan.
TEST(FrequencyAnalyzerTest, UnusableSizesGiveSilence)
{
  for (const int size : {0, 1, 255})
  {
    CFrequencyAnalyzer analyzer(size, true);
    std::vector<float> input(static_cast<size_t>(size * 2 + 2), 0.5f);
    std::vector<float> output(static_cast<size_t>(size + 1), -1.0f);
    analyzer.Calculate(input.data(), output.data());
    for (int i = 0; i < size; ++i)
      EXPECT_EQ(0.0f, output[static_cast<size_t>(i)]) << size;
  }
}

} // namespace
