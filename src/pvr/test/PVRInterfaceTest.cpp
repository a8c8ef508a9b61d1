// The shared C header laid out the same by the C++ build and by a C
// compiler, the result texts and the time correction at the boundary.
#include "pvr/addons/PVRClient.h"
#include "pvr/addons/lib/PVRClientInterface.h"
#include "settings/AdvancedSettings.h"
#include "testsupport/ToolRunner.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <map>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

namespace
{

std::map<std::string, size_t> CppLayout()
{
  std::map<std::string, size_t> layout;
#define SIZE(type) layout[std::string("sizeof(") + #type + ")"] = sizeof(type)
#define OFFSET(type, field) layout[std::string(#type) + "." + #field] = offsetof(type, field)
#include "pvr/test/PVRLayoutList.inc"
#undef SIZE
#undef OFFSET
  return layout;
}

TEST(PVRInterfaceTest, TheCBuildLaysTheInterfaceOutAsThisOneDoes)
{
  std::string output;
  ASSERT_EQ(0, testsupport::RunToolForOutput({PEMTAR_PVR_LAYOUT_C}, output));
  std::map<std::string, size_t> layout;
  std::istringstream lines(output);
  std::string name;
  size_t value = 0;
  while (lines >> name >> value)
    layout[name] = value;
  EXPECT_EQ(CppLayout(), layout);

  // The records of character arrays keep their sizes; pointers are 8 bytes
  // and every table entry is one.
  const std::map<std::string, size_t> fixed = {
      {"sizeof(PVR_CHANNEL_INFO)", 3128},
      {"PVR_CHANNEL_INFO.bIsHidden", 3124},
      {"sizeof(PVR_RECORDING_INFO)", 11316},
      {"PVR_RECORDING_INFO.iEpgEventId", 11312},
      {"sizeof(PVR_TIMER_INFO)", 4180},
      {"PVR_TIMER_INFO.strDirectory", 2081},
      {"PVR_TIMER_INFO.strSummary", 3105},
      {"PVR_TIMER_INFO.iPriority", 4132},
      {"sizeof(PVR_TIMER_KIND_INFO)", 148080},
      {"PVR_TIMER_KIND_INFO.iMaxRecordingsDefault", 148076},
      {"sizeof(PVR_CAPABILITIES)", 14},
      {"sizeof(PVR_MENU_TARGET)", 11320},
      {"sizeof(PVR_SIGNAL_INFO)", 5160},
      {"sizeof(PVR_CUT_MARK)", 24},
      {"sizeof(PVR_BROADCAST_INFO)", 168},
      {"PVR_BROADCAST_INFO.iFlags", 160},
      {"sizeof(PVR_CALL_HANDLE)", 24},
      {"sizeof(PVR_PROPERTIES)", 16},
      {"sizeof(PVRClient)", 71 * 8},
      {"PVRClient.GetTimerTypes", 33 * 8},
      {"PVRClient.GetBackendHostname", 68 * 8},
      {"PVRClient.IsTimeshifting", 69 * 8},
      {"PVRClient.HurryLiveStream", 70 * 8}};
  for (const auto& [key, size] : fixed)
    EXPECT_EQ(size, layout[key]) << key;
}

TEST(PVRInterfaceTest, EveryResultCodeHasItsLogText)
{
  const std::map<int, std::string> texts = {{0, "no error"},
                                            {-1, "unknown error"},
                                            {-2, "not implemented"},
                                            {-3, "server error"},
                                            {-4, "server timeout"},
                                            {-5, "rejected by the backend"},
                                            {-6, "already present"},
                                            {-7, "invalid parameters for this method"},
                                            {-8, "recording already running"},
                                            {-9, "the command failed"},
                                            {-10, "unknown error"},
                                            {1, "unknown error"},
                                            {std::numeric_limits<int>::min(), "unknown error"}};
  for (const auto& [code, text] : texts)
    EXPECT_EQ(text, PVR::PVRResultText(code)) << code;
}

TEST(PVRInterfaceTest, TheTimeCorrectionAppliesBothWaysWithoutWrapping)
{
  constexpr int32_t max = std::numeric_limits<int32_t>::max();
  constexpr int32_t min = std::numeric_limits<int32_t>::min();
  struct Case
  {
    int correction;
    int64_t time;
    int32_t read, written, request;
  };
  const Case cases[] = {
      {0, 1000, 1000, 1000, 1000},       {60, 0, 60, -60, 0},
      {60, 1000, 1060, 940, 940},        {60, max, max, max - 60, max - 60},
      {1440, min, min + 1440, min, min}, {60, int64_t(max) + 100, max, max, max},
  };
  CAdvancedSettings& advanced = CAdvancedSettings::GetInstance();
  const int saved = advanced.iPVRTimeCorrection;
  for (const Case& c : cases)
  {
    advanced.iPVRTimeCorrection = c.correction;
    const int32_t asRead = static_cast<int32_t>(std::clamp<int64_t>(c.time, min, max));
    EXPECT_EQ(c.read, PVR::FromAddonTime(asRead)) << c.correction << " " << c.time;
    EXPECT_EQ(c.written, PVR::ToAddonTime(c.time)) << c.correction << " " << c.time;
    EXPECT_EQ(c.request, PVR::ToAddonRequestTime(c.time)) << c.correction << " " << c.time;
  }
  advanced.iPVRTimeCorrection = saved;
}

} // namespace
