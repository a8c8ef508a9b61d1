/*
 * Checks the engine's format, channel layout, device and delay types, mostly with tables of inputs
 * and expected results. Layouts are compared through their text, which makes the channel order
 * part of the check and keeps failures readable. The tables also hold values outside the known
 * ranges, since the lookups must answer those with a fixed result. The tests share no state beyond
 * the log that one of them captures.
 */
#include "audio/streams/AEAudioFormat.h"
#include "audio/streams/AEDeviceInfo.h"
#include "audio/streams/AEUtil.h"
#include "testsupport/LogCapture.h"

#include <gtest/gtest.h>
#include <thread>
#include <vector>

namespace
{

// The constructor reads a plain array up to AE_CH_NULL, so the terminator is added to the by-value
// copy first.
CAEChannelInfo Layout(std::vector<AEChannel> channels)
{
  channels.push_back(AE_CH_NULL);
  return CAEChannelInfo(channels.data());
}

TEST(AEDataFormat, PropertiesFollowTheTable)
{
  struct Case
  {
    // An int, so that the table can hold numbers that are no format at all, such as 1000.
    int format;
    unsigned bits, used;
    int shift;
    const char* name;
    bool raw, planar;
  };
  // The three 24-bit layouts differ in container and shift: low bits of 32 (shift 0), high bits of
  // 32 (shift 8), and three packed bytes (24 bits, shift -8). The resampler chooses how to move
  // its output bits by these same values. The last three rows expect zeros and "UNKNOWN" for
  // anything that is no real format.
  const Case cases[] = {
      {AE_FMT_U8, 8, 8, 0, "AE_FMT_U8", false, false},
      {AE_FMT_S24NE4, 32, 24, 0, "AE_FMT_S24NE4", false, false},
      {AE_FMT_S24NE4MSB, 32, 24, 8, "AE_FMT_S24NE4MSB", false, false},
      {AE_FMT_S24NE3, 24, 24, -8, "AE_FMT_S24NE3", false, false},
      {AE_FMT_FLOAT, 32, 32, 0, "AE_FMT_FLOAT", false, false},
      {AE_FMT_AAC, 16, 16, 0, "AE_FMT_AAC", true, false},
      {AE_FMT_LPCM, 32, 32, 0, "AE_FMT_LPCM", true, false},
      {AE_FMT_U8P, 8, 8, 0, "AE_FMT_U8P", false, true},
      {AE_FMT_S24NE4P, 32, 32, 0, "AE_FMT_S24NE4P", false, true},
      {AE_FMT_FLOATP, 32, 32, 0, "AE_FMT_FLOATP", false, true},
      {AE_FMT_MAX, 0, 0, 0, "UNKNOWN", false, false},
      {AE_FMT_INVALID, 0, 0, 0, "UNKNOWN", false, false},
      {1000, 0, 0, 0, "UNKNOWN", false, false},
  };
  for (const Case& c : cases)
  {
    const auto format = static_cast<AEDataFormat>(c.format);
    SCOPED_TRACE(c.format);
    EXPECT_EQ(FormatBits(format), c.bits);
    EXPECT_EQ(FormatUsedBits(format), c.used);
    EXPECT_EQ(FormatAlignShift(format), c.shift);
    EXPECT_STREQ(FormatName(format), c.name);
    EXPECT_EQ(IsRawFormat(format), c.raw);
    EXPECT_EQ(IsPlanarFormat(format), c.planar);
  }
}

TEST(AEChannelInfo, FitToLayout)
{
  const CAEChannelInfo surround51(AE_CH_LAYOUT_5_1);
  struct Case
  {
    CAEChannelInfo layout, available, expected;
  };
  // Rows in order: nothing in common falls back to stereo; channels missing from the target are
  // dropped; a side pair becomes a back pair, and the reverse; a lone back centre becomes the side
  // pair, or the back pair where the target has one. In the last row TC has no replacement and
  // disappears, and the remaining FL is kept without the stereo fallback.
  const Case cases[] = {
      {Layout({AE_CH_FC}), Layout({AE_CH_LFE}), Layout({AE_CH_FL, AE_CH_FR})},
      {CAEChannelInfo(AE_CH_LAYOUT_7_1), surround51, surround51},
      {Layout({AE_CH_FL, AE_CH_FR, AE_CH_FC, AE_CH_LFE, AE_CH_SL, AE_CH_SR}), surround51,
       surround51},
      {Layout({AE_CH_FL, AE_CH_FR, AE_CH_BL, AE_CH_BR}),
       Layout({AE_CH_FL, AE_CH_FR, AE_CH_SL, AE_CH_SR}),
       Layout({AE_CH_FL, AE_CH_FR, AE_CH_SL, AE_CH_SR})},
      {Layout({AE_CH_FL, AE_CH_FR, AE_CH_BC}), Layout({AE_CH_FL, AE_CH_FR, AE_CH_SL, AE_CH_SR}),
       Layout({AE_CH_FL, AE_CH_FR, AE_CH_SL, AE_CH_SR})},
      {Layout({AE_CH_FL, AE_CH_FR, AE_CH_BC}), surround51,
       Layout({AE_CH_FL, AE_CH_FR, AE_CH_BL, AE_CH_BR})},
      {Layout({AE_CH_FL, AE_CH_TC}), Layout({AE_CH_FL, AE_CH_FR}), Layout({AE_CH_FL})},
  };
  for (const Case& c : cases)
  {
    // FitToLayout changes the object itself, so each case works on a copy and the original remains
    // for the failure text.
    CAEChannelInfo fitted = c.layout;
    fitted.FitToLayout(c.available);
    EXPECT_EQ(fitted.ToText(), c.expected.ToText())
        << c.layout.ToText() << " to " << c.available.ToText();
  }
}

TEST(AEChannelInfo, ClosestMatch)
{
  const CAEChannelInfo stereo(AE_CH_LAYOUT_2_0);
  const CAEChannelInfo surround51(AE_CH_LAYOUT_5_1);
  struct Case
  {
    CAEChannelInfo layout;
    std::vector<CAEChannelInfo> candidates;
    int expected;
  };
  // The result is an index into the candidates, or -1 for an empty list, so their order is part of
  // each case. A lone FC prefers stereo even to an identical FC. The last row puts a smaller and a
  // larger layout before the exact one, which must still win at index 2.
  const Case cases[] = {
      {stereo, {}, -1},
      // The identical candidate scores 0; a superset first scores below.
      {stereo, {surround51, stereo}, 1},
      {Layout({AE_CH_FC}), {Layout({AE_CH_FC}), stereo}, 1},
      // Equal scores: the first wins.
      {Layout({AE_CH_FL, AE_CH_FR, AE_CH_FC}),
       {CAEChannelInfo(AE_CH_LAYOUT_2_1), CAEChannelInfo(AE_CH_LAYOUT_4_0)},
       0},
      {surround51, {stereo, CAEChannelInfo(AE_CH_LAYOUT_7_1), surround51}, 2},
  };
  for (const Case& c : cases)
    EXPECT_EQ(c.layout.ClosestMatch(c.candidates), c.expected) << c.layout.ToText();
}

TEST(AEChannelInfo, TextNamesAndBounds)
{
  // An empty layout prints as "NULL", the same text that GuessChLayout's results show below for
  // counts it has no layout for.
  EXPECT_EQ(CAEChannelInfo().ToText(), "NULL");
  EXPECT_EQ(CAEChannelInfo(AE_CH_LAYOUT_2_0).ToText(), "FL,FR");
  EXPECT_EQ(Layout({AE_CH_RAW, AE_CH_BROC, AE_CH_UNKNOWN1, AE_CH_UNKNOWN64}).ToText(),
            "RAW,BROC,UNKNOWN1,UNKNOWN64");
  EXPECT_EQ(CAEChannelInfo::PassthroughLayout8().ToText(), "RAW,RAW,RAW,RAW,RAW,RAW,RAW,RAW");

  // A list without its terminator: the first 85 only.
  std::vector<AEChannel> unended(100, AE_CH_FL);
  const CAEChannelInfo full(unended.data());
  EXPECT_EQ(full.Count(), 85u);

  // Outside the layout: nothing stored, nothing read.
  CAEChannelInfo layout = full;
  EXPECT_FALSE(layout.Append(AE_CH_FR));
  EXPECT_EQ(layout.Count(), 85u);
  // Index 2 is the first past a two-channel layout and 1000 is far beyond it; both give
  // AE_CH_NULL.
  EXPECT_EQ(CAEChannelInfo(AE_CH_LAYOUT_2_0)[2], AE_CH_NULL);
  EXPECT_EQ(CAEChannelInfo(AE_CH_LAYOUT_2_0)[1000], AE_CH_NULL);

  // Starts as FL,FR. The first Replace gives FL,FC; the second finds no BL and changes nothing;
  // the merge then appends the missing FR and LFE behind the existing channels. The result still
  // differs from 3.1, so order counts in the comparison.
  CAEChannelInfo edited(AE_CH_LAYOUT_2_0);
  edited.Replace(AE_CH_FR, AE_CH_FC);
  edited.Replace(AE_CH_BL, AE_CH_BR);
  edited.MergeFrom(CAEChannelInfo(AE_CH_LAYOUT_3_1));
  EXPECT_EQ(edited.ToText(), "FL,FC,FR,LFE");
  EXPECT_TRUE(edited != CAEChannelInfo(AE_CH_LAYOUT_3_1));
}

TEST(AEChannelInfo, GuessChLayout)
{
  testsupport::CLogCapture log;
  // Indexed by channel count. Counts 1 to 8 have a layout; 0 and 9 are the neighbours outside that
  // range and give an empty one.
  const char* expected[] = {"NULL",
                            "FC",
                            "FL,FR",
                            "FL,FR,FC",
                            "FL,FR,BL,BR",
                            "FL,FR,FC,BL,BR",
                            "FL,FR,FC,LFE,BL,BR",
                            "FL,FR,FC,BL,BR,SL,SR",
                            "FL,FR,FC,LFE,BL,BR,SL,SR",
                            "NULL"};
  const std::string warning = "CAEUtil::GuessChLayout - This method should really never be "
                              "used, please fix the code that called this";
  for (unsigned channels = 0; channels <= 9; ++channels)
  {
    // A fresh log each time: repeated lines are folded.
    log.TakeText();
    EXPECT_EQ(CAEUtil::GuessChLayout(channels).ToText(), expected[channels]) << channels;
    // The warning is expected on every call, also for counts that have a layout.
    EXPECT_NE(log.Text().find(warning), std::string::npos) << channels;
  }
}

TEST(AEDeviceInfo, TextDump)
{
  CAEDeviceInfo info;
  info.m_deviceName = "hw:0,3";
  info.m_displayName = "HDMI";
  info.m_deviceType = AE_DEVTYPE_HDMI;
  info.m_channels = CAEChannelInfo(AE_CH_LAYOUT_2_0);
  info.m_sampleRates = {44100, 48000};
  info.m_dataFormats = {AE_FMT_S16NE, AE_FMT_AC3};
  // The whole text is compared, so labels, padding and line order are fixed. A field left empty,
  // like the extra display name, still gets its line, and lists are joined with commas.
  EXPECT_EQ(info.ToText(), "m_deviceName      : hw:0,3\n"
                           "m_displayName     : HDMI\n"
                           "m_displayNameExtra: \n"
                           "m_deviceType      : AE_DEVTYPE_HDMI\n"
                           "m_channels        : FL,FR\n"
                           "m_sampleRates     : 44100,48000\n"
                           "m_dataFormats     : AE_FMT_S16NE,AE_FMT_AC3\n");
  EXPECT_STREQ(CAEDeviceInfo::DeviceTypeName(AE_DEVTYPE_DP), "AE_DEVTYPE_DP");
  // 4 stands for a device type outside the named ones and must give a name instead of reading past
  // the table.
  EXPECT_STREQ(CAEDeviceInfo::DeviceTypeName(static_cast<AEDeviceType>(4)), "INVALID");
}

TEST(AEDelayInfo, CurrentDelayOnTheMonotonicClock)
{
  // Without a tick there is nothing to measure from, so the delay comes back unchanged.
  AEDelayInfo unstamped;
  unstamped.delay = 0.05;
  EXPECT_DOUBLE_EQ(unstamped.CurrentDelay(), 0.05);

  // Stamped 20 ms ago, at most 10 ms of correction: 40 ms.
  AEDelayInfo stamped;
  stamped.delay = 0.05;
  stamped.maxCorrection = 0.01;
  // A fiftieth of the frequency is 20 ms of ticks. The correction is capped at 10 ms, so time lost
  // between this line and the check cannot alter the result and the comparison can be exact.
  stamped.tick = AEPerformanceCounter() - AEPerformanceFrequency / 50;
  EXPECT_DOUBLE_EQ(stamped.CurrentDelay(), 0.04);

  // Within the correction the time passed counts.
  stamped.maxCorrection = 1.0;
  stamped.tick = AEPerformanceCounter() - AEPerformanceFrequency / 50;
  // Here the cap is out of reach and real elapsed time counts: 50 ms less about 20 ms. The 5 ms
  // tolerance covers the time the test itself takes.
  EXPECT_NEAR(stamped.CurrentDelay(), 0.03, 0.005);
}

} // namespace
